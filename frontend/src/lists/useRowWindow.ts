// Draws only the rows of a long list that are in sight and a margin around
// them (rowWindow.ts), following the scrolling of the area the list scrolls
// in. The list element holds a spacer (marked `data-window-spacer`) before
// and after the drawn rows; the rows between them are measured once drawn,
// by their key, so a row keeps its height when the list is sorted again.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { rangeInBand, rowOffsets, WINDOW_FROM, WINDOW_MARGIN, type WindowRange } from './rowWindow';

export type RowKey = string | number;

export interface RowWindow {
  // For the element whose children are the spacers and the rows.
  listRef: (el: HTMLElement | null) => void;
  // Whether the list is long enough to be windowed at all.
  windowed: boolean;
  start: number;
  end: number;
  // The heights the two spacers stand in for.
  before: number;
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

// The visible band with its margin, in the list's own pixels.
function bandOf(list: HTMLElement, scroller: HTMLElement | null): { top: number; bottom: number } {
  const at = list.getBoundingClientRect().top;
  let top = 0;
  let height = window.innerHeight;
  if (scroller) {
    top = scroller.getBoundingClientRect().top;
    // A scroller not laid out (hidden, or a test's document) counts as the window.
    height = scroller.clientHeight || window.innerHeight;
  }
  return { top: top - at - WINDOW_MARGIN, bottom: top + height - at + WINDOW_MARGIN };
}

export function useRowWindow(keys: readonly RowKey[], estimate: number): RowWindow {
  const count = keys.length;
  const windowed = count > WINDOW_FROM;
  const heights = useRef(new Map<RowKey, number>());
  const [measured, setMeasured] = useState(0);
  const [range, setRange] = useState<WindowRange>(() => ({
    start: 0,
    end: Math.ceil((window.innerHeight + WINDOW_MARGIN) / estimate),
  }));
  const list = useRef<HTMLElement | null>(null);

  // A row not drawn yet counts as the estimate: an average of the measured
  // ones would move every such row at each measure, and the window with them.
  const offsets = useMemo(() => {
    if (!windowed) return null;
    return rowOffsets(count, (i) => heights.current.get(keys[i]) ?? estimate);
    // `measured` counts the changes of the heights held in the ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [windowed, keys, count, estimate, measured]);
  const offsetsRef = useRef(offsets);
  offsetsRef.current = offsets;

  // At most once a frame, so that a window still settling (rows drawn,
  // measured, the window moved by their heights) never holds the page.
  const frame = useRef(0);
  const update = useCallback(() => {
    if (frame.current !== 0) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      const el = list.current;
      const at = offsetsRef.current;
      if (!el || !at) return;
      // Looked for afresh: the area scrolls only once the list has grown.
      const band = bandOf(el, scrollerOf(el));
      const next = rangeInBand(at, band.top, band.bottom);
      setRange((r) => (r.start === next.start && r.end === next.end ? r : next));
    });
  }, []);

  const listRef = useCallback((el: HTMLElement | null) => {
    list.current = el;
  }, []);

  // Scroll events do not bubble: caught on their way down, whichever area
  // scrolls.
  useEffect(() => {
    if (!windowed) return;
    document.addEventListener('scroll', update, { capture: true, passive: true });
    window.addEventListener('resize', update);
    return () => {
      document.removeEventListener('scroll', update, { capture: true });
      window.removeEventListener('resize', update);
      cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [windowed, update]);

  const start = windowed ? Math.min(range.start, count) : 0;
  const end = windowed ? Math.min(Math.max(range.end, start), count) : count;

  // After each drawing: the drawn rows' heights, then the range they give.
  useLayoutEffect(() => {
    const el = list.current;
    if (!windowed || !el) return;
    let changed = false;
    let i = start;
    for (const child of el.children) {
      if (child instanceof HTMLElement && child.dataset.windowSpacer !== undefined) continue;
      if (i >= end) break;
      const h = child.getBoundingClientRect().height;
      const key = keys[i++];
      // A row is measured once: in a table the columns' widths, and so the
      // rows' heights, follow the rows drawn, and measuring again as the
      // window moves could move it back and forth for ever.
      if (h > 0 && !heights.current.has(key)) {
        heights.current.set(key, h);
        changed = true;
      }
    }
    if (changed) setMeasured((m) => m + 1);
    else update();
  });

  if (!windowed || !offsets) return { listRef, windowed: false, start: 0, end: count, before: 0, after: 0 };
  return { listRef, windowed, start, end, before: offsets[start], after: offsets[count] - offsets[end] };
}
