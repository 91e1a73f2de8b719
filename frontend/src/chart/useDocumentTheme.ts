// The palette the page shows, read from the root element's `data-theme`
// and followed when it changes, for drawings that pick colours in script.
import { useSyncExternalStore } from 'react';
import type { Theme } from '../shell/theme';

function subscribe(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
  return () => observer.disconnect();
}

const current = (): Theme => (document.documentElement.getAttribute('data-theme') === 'night' ? 'night' : 'spring');

export function useDocumentTheme(): Theme {
  return useSyncExternalStore(subscribe, current, () => 'spring');
}
