// Draws only the rows of a long list that are in sight and a margin around
// them (rowWindow.ts), following the scrolling of the area the list scrolls
// in, and keeps the focused row and its neighbours drawn wherever the view
// is. The list element holds spacers (marked `data-window-spacer`) between
// the drawn runs; the drawn rows are measured once, by their key, so a row
// keeps its height when the list is sorted again.
//
// Three things a browser may or may not do for us are done here: a row
// measured taller or shorter than its estimate does not move what is in view
// (not every engine anchors the scroll position); End, Home, Page Down and
// Page Up on a row move the focus with the view, so the key that follows acts
// on the row in sight; and the same keys elsewhere in the area move it at
// once, not in an animated glide (which the view held in place while rows are
// measured would stop short of its goal, and which one engine does not run for
// Ctrl+End at all).
import { startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import {
  anchorShift, bandAround, firstDrawn, isWindowed, pageTarget, rangeAround, rangeInBand, rowOffsets, windowPieces, WINDOW_MARGIN,
  type WindowPiece, type WindowRange,
} from './rowWindow';

export type RowKey = string | number;

export interface RowWindow {
  // For the element whose children are the spacers and the rows.
  listRef: (el: HTMLElement | null) => void;
  // Whether the list is long enough to be windowed at all.
  windowed: boolean;
  // The runs of rows to draw, in order, each after a spacer of `before`
  // pixels (none when 0), and the spacer after the last run.
  pieces: readonly WindowPiece[];
  after: number;
}

// The nearest ancestor that scrolls up and down, else none (the page). A box
// that scrolls only sideways (a table's card) also computes as scrolling
// both ways, but its content is no taller than it.
function scrollerOf(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const { overflowY } = getComputedStyle(p);
    if ((overflowY === 'auto' || overflowY === 'scroll') && p.scrollHeight > p.clientHeight) return p;
  }
  return null;
}

interface View {
  scroller: HTMLElement | null;
  // The view's top below the list's first row, and its height.
  top: number;
  height: number;
}

function viewOf(list: HTMLElement): View {
  const scroller = scrollerOf(list);
  const at = list.getBoundingClientRect().top;
  let top = 0;
  let height = window.innerHeight;
  if (scroller) {
    top = scroller.getBoundingClientRect().top;
    // A scroller not laid out (hidden, or a test's document) counts as the window.
    height = scroller.clientHeight || window.innerHeight;
  }
  return { scroller, top: top - at, height };
}

function scrollViewBy(scroller: HTMLElement | null, dy: number) {
  if (dy === 0) return;
  if (scroller) scroller.scrollTop += dy;
  else window.scrollBy(0, dy);
}

const isSpacer = (el: Element) => el instanceof HTMLElement && el.dataset.windowSpacer !== undefined;

// The drawn rows' elements by their index in the list.
function drawnRows(list: HTMLElement, pieces: readonly WindowPiece[]): Map<number, HTMLElement> {
  const rows = new Map<number, HTMLElement>();
  let p = 0;
  let i = pieces[0]?.start ?? 0;
  for (const child of list.children) {
    if (isSpacer(child) || !(child instanceof HTMLElement)) continue;
    while (p < pieces.length && i >= pieces[p].end) i = pieces[++p]?.start ?? i;
    if (p >= pieces.length) break;
    rows.set(i++, child);
  }
  return rows;
}

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex]:not([tabindex="-1"])';

// The elements of a row that take the focus, the row's own first.
function focusables(row: HTMLElement): HTMLElement[] {
  const found = [...row.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((e) => !(e as HTMLButtonElement).disabled);
  return row.matches(FOCUSABLE) ? [row, ...found] : found;
}

// A field where Home, End and the page keys move the caret or the choice.
function keepsItsKeys(el: HTMLElement): boolean {
  if (el.isContentEditable || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) return true;
  return el instanceof HTMLInputElement && !['checkbox', 'radio', 'button', 'submit', 'reset'].includes(el.type);
}

// The rows the view of the list now meets, with the margin around it.
// Looked for afresh: the area scrolls only once the list has grown.
function bandNow(list: HTMLElement, offsets: Float64Array): WindowRange {
  const view = viewOf(list);
  const b = bandAround(view.top, view.height);
  return rangeInBand(offsets, b.top, b.bottom);
}

// A press of End, Home, Page Down or Page Up on a row: the row the focus goes
// to, the focusable element's place in its row, and where in the page the
// row it leaves was, so the view moves as far as the focus.
interface Move {
  key: RowKey;
  slot: number;
  y: number;
}

export function useRowWindow(keys: readonly RowKey[], estimate: number): RowWindow {
  const count = keys.length;
  const windowed = isWindowed(count);
  const heights = useRef(new Map<RowKey, number>());
  // The list's width when its rows were measured: a row's height follows it.
  const measuredAt = useRef(0);
  const [measured, setMeasured] = useState(0);
  const [band, setBand] = useState<WindowRange>(() => ({
    start: 0,
    end: Math.ceil((window.innerHeight + WINDOW_MARGIN) / estimate),
  }));
  // A list short enough to stay whole but longer than a view draws the rows
  // in sight first, and the rest once that frame is painted, as a transition
  // that yields to the person's input: opening a view costs the rows in
  // sight, not the whole list. Only at the list's first drawing: a list
  // already whole stays whole as its rows change.
  const [first] = useState(() => firstDrawn(window.innerHeight, estimate));
  const [rest, setRest] = useState(() => !windowed && count > first);
  const [focusKey, setFocusKey] = useState<RowKey | null>(null);
  const [move, setMove] = useState<Move | null>(null);
  const list = useRef<HTMLElement | null>(null);

  // A row not drawn yet counts as the estimate: an average of the measured
  // ones would move every such row at each measure, and the window with them.
  const offsets = useMemo(() => {
    if (!windowed) return null;
    return rowOffsets(count, (i) => heights.current.get(keys[i]) ?? estimate);
    // `measured` counts the changes of the heights held in the ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [windowed, keys, count, estimate, measured]);

  const focusAt = useMemo(() => (focusKey === null ? -1 : keys.indexOf(focusKey)), [keys, focusKey]);
  const moveAt = useMemo(() => (move === null ? -1 : keys.indexOf(move.key)), [keys, move]);

  const { pieces, after } = useMemo(() => {
    if (!offsets && rest && count > first) {
      return { pieces: [{ start: 0, end: first, before: 0 }], after: (count - first) * estimate };
    }
    if (!offsets) return { pieces: [{ start: 0, end: count, before: 0 }], after: 0 };
    const ranges = [band];
    if (focusAt >= 0) ranges.push(rangeAround(focusAt, count));
    if (moveAt >= 0) ranges.push(rangeAround(moveAt, count));
    return windowPieces(offsets, ranges);
  }, [offsets, rest, first, band, focusAt, moveAt, count, estimate]);

  // A frame's callbacks run before its paint: the transition asked for here
  // is drawn after it.
  useEffect(() => {
    if (!rest) return;
    const asked = requestAnimationFrame(() => startTransition(() => setRest(false)));
    return () => cancelAnimationFrame(asked);
  }, [rest]);

  // What the listeners read: the latest drawing's.
  const latest = useRef({ keys, offsets, pieces, focusAt });
  latest.current = { keys, offsets, pieces, focusAt };

  const setBandTo = useCallback((next: WindowRange) => {
    setBand((r) => (r.start === next.start && r.end === next.end ? r : next));
  }, []);

  // The range the view now gives, drawn at once: a view moved far (End, a
  // drag of the scroll bar) is painted with its rows, not with the spacer
  // that stood in for them, and the rows are measured and the view held
  // before that frame too.
  const refresh = useCallback(() => {
    const el = list.current;
    const at = latest.current.offsets;
    if (!el || !at) return;
    // A list whose width changed (the window's size) is drawn again, so its
    // rows are measured again: nothing else may draw it.
    const width = el.getBoundingClientRect().width;
    if (width > 0 && Math.abs(width - measuredAt.current) > 0.5) {
      flushSync(() => setMeasured((m) => m + 1));
      return;
    }
    flushSync(() => setBandTo(bandNow(el, at)));
  }, [setBandTo]);

  // At most once a frame, so that a window still settling (rows drawn,
  // measured, the window moved by their heights) never holds the page.
  const frame = useRef(0);
  const update = useCallback(() => {
    if (frame.current !== 0) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      refresh();
    });
  }, [refresh]);

  // The row (index and element) holding `target`, if it is one of the list's.
  const rowHolding = useCallback((target: EventTarget | null): [number, HTMLElement] | null => {
    const el = list.current;
    if (!el || !(target instanceof Node) || !el.contains(target)) return null;
    for (const [i, row] of drawnRows(el, latest.current.pieces)) if (row.contains(target)) return [i, row];
    return null;
  }, []);

  const onFocusIn = useCallback((e: FocusEvent) => {
    // A list drawn whole keeps every row anyway.
    if (!latest.current.offsets) return;
    const found = rowHolding(e.target);
    if (found) setFocusKey(latest.current.keys[found[0]]);
  }, [rowHolding]);

  // The focus left the list, or only went from one row to another (or was
  // lost with the window's): known once it has landed.
  const onFocusOut = useCallback(() => {
    setTimeout(() => {
      const el = list.current;
      if (el && !el.contains(document.activeElement)) setFocusKey(null);
    }, 0);
  }, []);

  const onKeyDown = useCallback((e: KeyboardEvent) => {
    if (e.defaultPrevented || e.altKey || e.metaKey || e.shiftKey) return;
    const end = e.key === 'End' || e.key === 'Home';
    if (!end && !(e.key === 'PageDown' || e.key === 'PageUp')) return;
    // Ctrl with a page key is the browser's own (tabs).
    if (e.ctrlKey && !end) return;
    const target = e.target as HTMLElement;
    if (keepsItsKeys(target)) return;
    const found = rowHolding(target);
    const { keys: k, offsets: at } = latest.current;
    const el = list.current;
    if (!found || !at || !el) return;
    const [from, row] = found;
    let to: number;
    if (e.key === 'End') to = k.length - 1;
    else if (e.key === 'Home') to = 0;
    else to = pageTarget(at, from, viewOf(el).height, e.key === 'PageDown');
    e.preventDefault();
    setMove({ key: k[to], slot: focusables(row).indexOf(target), y: row.getBoundingClientRect().top });
  }, [rowHolding]);

  // End, Home and the page keys outside the rows, in the area the list
  // scrolls in: the area moves at once.
  const onAreaKey = useCallback((e: KeyboardEvent) => {
    const el = list.current;
    if (e.defaultPrevented || e.altKey || e.metaKey || e.shiftKey || !el) return;
    const ends = e.key === 'End' || e.key === 'Home';
    if (!ends && (e.ctrlKey || !(e.key === 'PageDown' || e.key === 'PageUp'))) return;
    const target = e.target instanceof HTMLElement ? e.target : null;
    if (target && (keepsItsKeys(target) || target.closest('[aria-modal="true"]'))) return;
    const scroller = scrollerOf(el) ?? document.scrollingElement;
    if (!scroller) return;
    const inArea = !target || target === document.body || target === document.documentElement || scroller.contains(target);
    if (!inArea) return;
    e.preventDefault();
    const page = Math.max(scroller.clientHeight - 40, scroller.clientHeight / 2);
    if (e.key === 'End') scroller.scrollTop = scroller.scrollHeight;
    else if (e.key === 'Home') scroller.scrollTop = 0;
    else scroller.scrollTop += e.key === 'PageDown' ? page : -page;
    refresh();
  }, [refresh]);

  const listRef = useCallback((el: HTMLElement | null) => {
    const was = list.current;
    if (was === el) return;
    if (was) {
      was.removeEventListener('focusin', onFocusIn);
      was.removeEventListener('focusout', onFocusOut);
      was.removeEventListener('keydown', onKeyDown);
    }
    list.current = el;
    if (el) {
      el.addEventListener('focusin', onFocusIn);
      el.addEventListener('focusout', onFocusOut);
      el.addEventListener('keydown', onKeyDown);
    }
  }, [onFocusIn, onFocusOut, onKeyDown]);

  // Scroll events do not bubble: caught on their way down, whichever area
  // scrolls.
  useEffect(() => {
    if (!windowed) return;
    document.addEventListener('scroll', update, { capture: true, passive: true });
    window.addEventListener('resize', update);
    document.addEventListener('keydown', onAreaKey);
    return () => {
      document.removeEventListener('keydown', onAreaKey);
      document.removeEventListener('scroll', update, { capture: true });
      window.removeEventListener('resize', update);
      cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [windowed, update, onAreaKey]);

  // After each drawing: the heights of the rows drawn for the first time,
  // with the view held in place against them, then the row a key moved the
  // focus to, then the range the view now gives.
  useLayoutEffect(() => {
    const el = list.current;
    if (!windowed || !el || !offsets) return;
    const width = el.getBoundingClientRect().width;
    if (width === 0) return;
    if (Math.abs(width - measuredAt.current) > 0.5) {
      heights.current.clear();
      measuredAt.current = width;
    }
    const rows = drawnRows(el, pieces);
    const fresh: [RowKey, number][] = [];
    for (const [i, row] of rows) {
      // A row is measured once: in a table the columns' widths, and so the
      // rows' heights, follow the rows drawn, and measuring again as the
      // window moves could move it back and forth for ever.
      if (heights.current.has(keys[i])) continue;
      const h = row.getBoundingClientRect().height;
      if (h > 0) fresh.push([keys[i], h]);
    }
    if (fresh.length > 0) {
      const view = viewOf(el);
      for (const [key, h] of fresh) heights.current.set(key, h);
      const now = rowOffsets(count, (i) => heights.current.get(keys[i]) ?? estimate);
      scrollViewBy(view.scroller, anchorShift(offsets, now, view.top, view.height, focusAt >= 0 ? focusAt : null));
    }
    const goTo = moveAt >= 0 ? rows.get(moveAt) : undefined;
    if (move && goTo) {
      const into = focusables(goTo);
      (into[move.slot] ?? into[0] ?? goTo).focus({ preventScroll: true });
      scrollViewBy(scrollerOf(el), goTo.getBoundingClientRect().top - move.y);
      // The rows around it in the same frame, not only its neighbours.
      setBandTo(bandNow(el, offsets));
      setFocusKey(move.key);
      setMove(null);
    } else if (move && moveAt < 0) {
      setMove(null);
    }
    if (fresh.length > 0) setMeasured((m) => m + 1);
    else update();
  });

  return { listRef, windowed, pieces, after };
}

// The list's children for a window: each run's spacer and rows, and the last
// spacer, keyed so that a row keeps its element as the runs change.
export function windowChildren(
  win: RowWindow,
  row: (index: number) => ReactNode,
  spacer: (height: number, key: string) => ReactNode,
): ReactNode[] {
  const out: ReactNode[] = [];
  win.pieces.forEach((p, k) => {
    if (p.before > 0) out.push(spacer(p.before, `spacer-${k}`));
    for (let i = p.start; i < p.end; i++) out.push(row(i));
  });
  if (win.after > 0) out.push(spacer(win.after, 'spacer-end'));
  return out;
}
