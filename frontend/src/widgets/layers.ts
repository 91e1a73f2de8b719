// The open layers of the page (side panels, dialogs, pop-ups), in the order
// they opened. Escape and a press outside act on the topmost layer only, so
// a confirmation over an editor closes alone and the editor keeps what was
// typed. A layer takes the focus when it opens (unless something inside it
// already has it) and gives it back to what had it before.
import { useEffect, useRef, useState } from 'react';

interface Layer {
  close: () => void;
  // A panel or dialog keeps the focus inside its element until it closes.
  trap: boolean;
  element: () => HTMLElement | null;
  // What last had the focus inside the element: a dialog over the layer
  // (the question before typed changes go) gives the focus back to it.
  lastFocus: HTMLElement | null;
}

const stack: Layer[] = [];
// The topmost layer when the pointer last went down; null when no press is
// under way (a click without a press, as a script sends, counts for the
// layer that is topmost then).
let topAtPress: Layer | undefined | null = null;

const top = (): Layer | undefined => stack[stack.length - 1];

// The controls Tab can reach inside an element, in page order.
// (A page without layout, as in a test's document, counts every one.)
function tabbable(el: HTMLElement): HTMLElement[] {
  const laidOut = document.body.getClientRects().length > 0;
  return [...el.querySelectorAll<HTMLElement>(focusable)].filter(
    (n) => n.tabIndex >= 0 && !n.closest('[hidden], [inert]') && (!laidOut || n.getClientRects().length > 0),
  );
}

function topTrap(): HTMLElement | null {
  for (let i = stack.length - 1; i >= 0; i--) {
    const el = stack[i].trap ? stack[i].element() : null;
    if (el) return el;
  }
  return null;
}

// Tab and Shift+Tab wrap inside the topmost panel or dialog, so the focus
// never reaches the page behind it (where Enter on a sidebar entry would
// leave the view and its typed form).
function keepTabInside(e: KeyboardEvent) {
  const el = topTrap();
  if (!el) return;
  const items = tabbable(el);
  const active = document.activeElement;
  if (items.length === 0) {
    e.preventDefault();
    el.focus({ preventScroll: true });
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const inside = active instanceof Node && el.contains(active);
  if (e.shiftKey && (!inside || active === first || active === el)) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (!inside || active === last)) {
    e.preventDefault();
    first.focus();
  }
}

// A focus that lands behind the topmost panel or dialog (a script, a
// screen reader's move) is taken back into it.
function onFocusIn(e: FocusEvent) {
  const el = topTrap();
  const target = e.target;
  if (target instanceof HTMLElement) {
    for (const layer of stack) if (layer.element()?.contains(target)) layer.lastFocus = target;
  }
  if (!el || !(target instanceof Node) || el.contains(target)) return;
  // A layer opened above the trap (a pop-up of its own, or a dialog whose
  // button takes the focus before the dialog joins the stack) is not
  // behind it.
  if (stack.some((l) => l.element()?.contains(target))) return;
  if (target instanceof Element && target.closest('[aria-modal="true"]')) return;
  el.focus({ preventScroll: true });
}

function onKeyDown(e: KeyboardEvent) {
  if (e.key === 'Tab' && !e.defaultPrevented && !e.altKey && !e.ctrlKey && !e.metaKey) {
    keepTabInside(e);
    return;
  }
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
    document.addEventListener('focusin', onFocusIn);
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
    document.removeEventListener('focusin', onFocusIn);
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

// ---- Where the focus goes when what had it is gone ----
//
// A control that goes away with the focus (the row of a deleted item, a
// closed layer's opener) leaves it on the page's body, so the next Tab starts
// again at the top of the page. The focus goes instead to the first control
// of the closest part of the page that is still there (the rest of the
// table, the section), or into the topmost panel or dialog while one is open.

function ancestorsOf(el: Element): Element[] {
  const chain: Element[] = [];
  for (let n = el.parentElement; n && n !== document.body; n = n.parentElement) chain.push(n);
  return chain;
}

// Focuses the first control of the closest ancestor still on the page (only
// inside the topmost panel or dialog while one is open); the panel or dialog
// itself when it holds none.
function focusNear(chain: readonly Element[]): void {
  const trap = topTrap();
  for (const n of chain) {
    if (!n.isConnected || !(n instanceof HTMLElement)) continue;
    if (trap && !trap.contains(n)) break;
    const first = tabbable(n)[0];
    if (first) {
      first.focus({ preventScroll: true });
      return;
    }
  }
  trap?.focus({ preventScroll: true });
}

const focusLost = () => document.activeElement === null || document.activeElement === document.body;

// Keeps track of what has the focus and, once it is removed from the page
// with it, moves the focus near where it was. Installed once by the shell;
// answers the uninstall.
export function keepFocusOnPage(): () => void {
  let focused: { el: Element; chain: Element[] } | null = null;
  const onFocus = (e: FocusEvent) => {
    if (e.target instanceof Element) focused = { el: e.target, chain: ancestorsOf(e.target) };
  };
  const observer = new MutationObserver(() => {
    if (!focused || focused.el.isConnected || !focusLost()) return;
    // A layer whose element has just gone gives the focus back itself (to
    // what opened it) as its closing ends.
    if (stack.some((l) => !l.element()?.isConnected)) return;
    const { chain } = focused;
    focused = null;
    focusNear(chain);
  });
  document.addEventListener('focusin', onFocus);
  observer.observe(document.body, { childList: true, subtree: true });
  return () => {
    document.removeEventListener('focusin', onFocus);
    observer.disconnect();
  };
}

export interface LayerOptions {
  // Where the focus goes on opening: the layer's own element (a panel or
  // dialog, read out by its name) or its first control other than the
  // button that opened it (a pop-up, whose element holds that button).
  focus?: 'self' | 'first';
  // Whether a press anywhere outside the layer's element closes it (pop-ups
  // without a backdrop).
  outsidePress?: boolean;
  // Whether Tab stays inside the layer's element (panels and dialogs).
  trap?: boolean;
}

export interface LayerHandle<T extends HTMLElement> {
  ref: React.RefObject<T>;
  // For a backdrop's onClick: closes only when this layer was on top.
  onBackdropClick: () => void;
}

export function useLayer<T extends HTMLElement>(
  open: boolean,
  close: () => void,
  { focus = 'self', outsidePress = false, trap = false }: LayerOptions = {},
): LayerHandle<T> {
  const ref = useRef<T>(null);
  const latestClose = useRef(close);
  latestClose.current = close;
  const [layer] = useState<Layer>(() => ({
    close: () => latestClose.current(), trap, element: () => ref.current, lastFocus: null,
  }));
  // What had the focus before the layer opened, read while drawing: an
  // autofocused control inside the layer takes the focus before any effect.
  const opener = useRef<Element | null>(null);
  const openerChain = useRef<Element[]>([]);
  if (open && opener.current === null && typeof document !== 'undefined') {
    opener.current = document.activeElement ?? document.body;
    openerChain.current = ancestorsOf(opener.current);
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
    // A control that took the focus as the layer was drawn (autofocus) had
    // it before the layer listened.
    const now = document.activeElement;
    if (el && now instanceof HTMLElement && el.contains(now)) layer.lastFocus = now;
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
      if (!lost) return;
      // Back into the panel or dialog below, when what opened this layer
      // is not inside it (a click beside a panel opens the question before
      // its typed changes go, from the page's body).
      const below = topTrap();
      const under = stack.find((l) => l.element() === below);
      if (below && !(back instanceof Node && below.contains(back))) {
        const last = under?.lastFocus;
        (last?.isConnected && below.contains(last) ? last : below).focus({ preventScroll: true });
      } else if (back instanceof HTMLElement && back.isConnected && back !== document.body) {
        back.focus({ preventScroll: true });
      } else {
        focusNear(openerChain.current);
      }
    };
  }, [open, layer, focus, outsidePress]);

  return {
    ref,
    onBackdropClick: () => {
      if (pressedOn(layer)) layer.close();
    },
  };
}
