// Closes a pop-up when the pointer goes down outside the element the
// returned ref is put on.
import { useEffect, useRef } from 'react';

export function useOutsideClose<T extends HTMLElement>(open: boolean, close: () => void) {
  const root = useRef<T>(null);
  const latestClose = useRef(close);
  latestClose.current = close;
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) latestClose.current();
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);
  return root;
}
