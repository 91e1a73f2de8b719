// Closes a pop-up when the pointer goes down outside the element the
// returned ref is put on, or on Escape, while it is the topmost layer.
import { useLayer } from './layers';

export function useOutsideClose<T extends HTMLElement>(open: boolean, close: () => void) {
  return useLayer<T>(open, close, { focus: 'none', outsidePress: true }).ref;
}
