// The open layers of the page (side panels, dialogs, pop-ups), in the order
// they opened. Escape and a press outside act on the topmost layer only, so
// a confirmation over an editor closes alone and the editor keeps what was
// typed. A layer takes the focus when it opens (unless something inside it
// already has it) and gives it back to what had it before.
import { useEffect, useRef, useState } from 'react';

interface Layer {
  close: () => void;
}

const stack: Layer[] = [];
// The topmost layer when the pointer last went down; null when no press is
// under way (a click without a press, as a script sends, counts for the
// layer that is topmost then).
let topAtPress: Layer | undefined | null = null;

const top = (): Layer | undefined => stack[stack.length - 1];

function onKeyDown(e: KeyboardEvent) {
  if (e.key !== 'Escape' || e.defaultPrevented) return;
  const layer = top();
  if (!layer) return;
  e.preventDefault();
  layer.close();
}

function onPress() {
  topAtPress = top();
}

function onClickDone() {
  topAtPress = null;
}

function push(layer: Layer) {
  if (stack.length === 0) {
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('mousedown', onPress, true);
    document.addEventListener('click', onClickDone);
  }
  stack.push(layer);
}

function remove(layer: Layer) {
  const i = stack.indexOf(layer);
  if (i >= 0) stack.splice(i, 1);
  if (stack.length === 0) {
    document.removeEventListener('keydown', onKeyDown);
    document.removeEventListener('mousedown', onPress, true);
    document.removeEventListener('click', onClickDone);
    topAtPress = null;
  }
}

// Whether a press or click that is happening now belongs to this layer: it
// was the topmost when the pointer went down.
function pressedOn(layer: Layer): boolean {
  return topAtPress === null ? top() === layer : topAtPress === layer;
}

const focusable =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export interface LayerOptions {
  // Where the focus goes on opening: the layer's own element (a panel or
  // dialog, read out by its name) or its first control other than the
  // button that opened it (a pop-up, whose element holds that button).
  focus?: 'self' | 'first';
  // Whether a press anywhere outside the layer's element closes it (pop-ups
  // without a backdrop).
  outsidePress?: boolean;
}

export interface LayerHandle<T extends HTMLElement> {
  ref: React.RefObject<T>;
  // For a backdrop's onClick: closes only when this layer was on top.
  onBackdropClick: () => void;
}

export function useLayer<T extends HTMLElement>(
  open: boolean,
  close: () => void,
  { focus = 'self', outsidePress = false }: LayerOptions = {},
): LayerHandle<T> {
  const ref = useRef<T>(null);
  const latestClose = useRef(close);
  latestClose.current = close;
  const [layer] = useState<Layer>(() => ({ close: () => latestClose.current() }));
  // What had the focus before the layer opened, read while drawing: an
  // autofocused control inside the layer takes the focus before any effect.
  const opener = useRef<Element | null>(null);
  if (open && opener.current === null && typeof document !== 'undefined') {
    opener.current = document.activeElement ?? document.body;
  }

  useEffect(() => {
    if (!open) return;
    push(layer);
    const el = ref.current;
    const active = document.activeElement;
    if (el && (!el.contains(active) || (focus === 'first' && active === opener.current))) {
      const first = [...el.querySelectorAll<HTMLElement>(focusable)].find((n) => n !== active);
      const target = focus === 'first' ? first : el;
      target?.focus({ preventScroll: true });
    }
    const onDown = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node) && pressedOn(layer)) layer.close();
    };
    if (outsidePress) document.addEventListener('mousedown', onDown);
    return () => {
      if (outsidePress) document.removeEventListener('mousedown', onDown);
      remove(layer);
      const back = opener.current;
      opener.current = null;
      // Only when the focus was inside the layer (or lost with it): a click
      // elsewhere that closed a pop-up keeps the focus where it went.
      const active = document.activeElement;
      const lost = active === null || active === document.body || (el?.contains(active) ?? false);
      if (lost && back instanceof HTMLElement && back.isConnected) back.focus({ preventScroll: true });
    };
  }, [open, layer, focus, outsidePress]);

  return {
    ref,
    onBackdropClick: () => {
      if (pressedOn(layer)) layer.close();
    },
  };
}
