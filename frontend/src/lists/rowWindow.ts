// Which rows of a long list to draw: those in sight and a margin around
// them. The rows' heights are those measured once drawn, else the average of
// the measured ones, else an estimate; the rows left out are stood in for by
// one spacer above and one below, so the list keeps its full height and the
// scroll bar its place.

// Lists of at most this many rows draw them all: a household's usual lists
// stay whole in the page, found by the browser's find-in-page and walked by
// Tab without a scroll.
export const WINDOW_FROM = 150;

// What is drawn beyond the visible part, above and below, in pixels.
export const WINDOW_MARGIN = 800;

export interface WindowRange {
  start: number; // first row drawn
  end: number; // one past the last
}

// The top of each row and, last, the list's whole height: `count + 1` values.
export function rowOffsets(count: number, heightOf: (i: number) => number): Float64Array {
  const offsets = new Float64Array(count + 1);
  for (let i = 0; i < count; i++) offsets[i + 1] = offsets[i] + heightOf(i);
  return offsets;
}

// The first row whose bottom is below `y`.
function firstEndingBelow(offsets: Float64Array, y: number): number {
  let lo = 0;
  let hi = offsets.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (offsets[mid + 1] > y) hi = mid;
    else lo = mid + 1;
  }
  return lo;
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
