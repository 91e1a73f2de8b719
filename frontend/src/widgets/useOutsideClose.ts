// Closes a pop-up when the pointer goes down outside the element the
// returned ref is put on, or on Escape, while it is the topmost layer. The
// element holds the pop-up's button and the pop-up: the focus moves from
// the button to the pop-up's first control, and back on closing.
import { useLayer } from './layers';

export function useOutsideClose<T extends HTMLElement>(open: boolean, close: () => void) {
  return useLayer<T>(open, close, { focus: 'first', outsidePress: true }).ref;
}
