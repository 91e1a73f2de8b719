// Which rows of a long list to draw: those in sight and a margin around
// them, and those around the focused row wherever it is. The rows' heights
// are those measured once drawn, else an estimate; the rows left out are
// stood in for by spacers between the drawn runs, so the list keeps its full
// height and the scroll bar its place.

// Lists of at most this many rows draw them all: a household's usual lists
// stay whole in the page, found by the browser's find-in-page and walked by
// Tab without a scroll.
export const WINDOW_FROM = 150;

// What is drawn beyond the visible part, above and below, in pixels.
export const WINDOW_MARGIN = 800;

// Rows kept drawn on each side of the focused one, so that Tab and Shift+Tab
// always find the next row in the page, wherever the view is.
export const FOCUS_AROUND = 3;

// How many rows a list kept whole draws first, before the rest (at most a
// frame later): those of a view of `height` pixels, and a quarter more for rows
// shorter than their estimate.
export function firstDrawn(height: number, estimate: number): number {
  return Math.ceil((height * 1.25) / estimate);
}

export interface WindowRange {
  start: number; // first row drawn
  end: number; // one past the last
}

// A run of drawn rows and the height of the spacer just before it.
export interface WindowPiece extends WindowRange {
  before: number;
}

export function isWindowed(count: number): boolean {
  return count > WINDOW_FROM;
}

// The top of each row and, last, the list's whole height: `count + 1` values.
export function rowOffsets(count: number, heightOf: (i: number) => number): Float64Array {
  const offsets = new Float64Array(count + 1);
  for (let i = 0; i < count; i++) offsets[i + 1] = offsets[i] + heightOf(i);
  return offsets;
}

// The first row whose bottom is below `y` (the row count when none is).
export function firstEndingBelow(offsets: Float64Array, y: number): number {
  let lo = 0;
  let hi = offsets.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (offsets[mid + 1] > y) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// The band to draw for a view of `height` pixels whose top is `top` pixels
// below the list's first row.
export function bandAround(top: number, height: number): { top: number; bottom: number } {
  return { top: top - WINDOW_MARGIN, bottom: top + height + WINDOW_MARGIN };
}

// The rows that meet the band from `top` to `bottom`, in the list's own
// pixels (0 at its first row); an empty range past the end when the band lies
// below the list, and at the start when it lies above it.
export function rangeInBand(offsets: Float64Array, top: number, bottom: number): WindowRange {
  const count = offsets.length - 1;
  if (count === 0 || bottom <= 0) return { start: 0, end: 0 };
  if (top >= offsets[count]) return { start: count, end: count };
  const start = firstEndingBelow(offsets, Math.max(0, top));
  let end = start;
  while (end < count && offsets[end] < bottom) end++;
  return { start, end };
}

// The rows kept drawn around the focused row `at` of `count`.
export function rangeAround(at: number, count: number): WindowRange {
  return { start: Math.max(0, at - FOCUS_AROUND), end: Math.min(count, at + FOCUS_AROUND + 1) };
}

// The runs to draw for the ranges given (in any order, overlapping or not),
// each with the spacer before it; `after` stands in for the rows past the
// last run.
export function windowPieces(offsets: Float64Array, ranges: readonly WindowRange[]): { pieces: WindowPiece[]; after: number } {
  const count = offsets.length - 1;
  const sorted = ranges
    .map((r) => ({ start: Math.max(0, Math.min(r.start, count)), end: Math.max(0, Math.min(r.end, count)) }))
    .filter((r) => r.end > r.start)
    .sort((a, b) => a.start - b.start);
  const pieces: WindowPiece[] = [];
  let drawnTo = 0;
  for (const r of sorted) {
    const last = pieces.at(-1);
    if (last && r.start <= last.end) {
      last.end = Math.max(last.end, r.end);
    } else {
      pieces.push({ start: r.start, end: r.end, before: offsets[r.start] - offsets[drawnTo] });
    }
    drawnTo = pieces.at(-1)!.end;
  }
  return { pieces, after: offsets[count] - offsets[drawnTo] };
}

// How far to scroll so that what is in view stays where it was when the
// rows' heights change from `was` to `now` (the same rows): the view's top is
// `top` pixels below the list's first row and `height` tall. The list's end
// is held when it is in view (so a list scrolled to its end stays there as the
// rows near it are measured), else the focused row when it is in view, else
// the first row in view; what lies below the held point moves, not the view.
export function anchorShift(
  was: Float64Array,
  now: Float64Array,
  top: number,
  height: number,
  focused: number | null = null,
): number {
  const count = was.length - 1;
  if (count === 0 || now.length !== was.length) return 0;
  const bottom = top + height;
  // The end counts as in view by either measure: a browser that clamped the
  // scroll position to a list grown shorter has already moved the view.
  if (Math.min(was[count], now[count]) <= bottom + 1) return Math.max(0, now[count] - was[count]);
  if (top <= 0) return 0;
  let held = firstEndingBelow(was, top);
  if (focused !== null && focused >= 0 && focused < count && was[focused] < bottom && was[focused + 1] > top) held = focused;
  return now[held] - was[held];
}

// The row a page key moves the focus to from row `from`: one view's height
// further on (or back), so that the focus and the view move together.
export function pageTarget(offsets: Float64Array, from: number, height: number, forward: boolean): number {
  const count = offsets.length - 1;
  if (count === 0) return 0;
  const step = Math.max(1, height);
  if (forward) return Math.min(count - 1, Math.max(from + 1, firstEndingBelow(offsets, offsets[from] + step)));
  return Math.max(0, Math.min(from - 1, firstEndingBelow(offsets, offsets[from] - step)));
}
