// The range buttons of a projection chart and panning over the months they
// leave out. A range is a number of months, or null for All; the pan offset
// is how many months the shown window starts after the first.

export type Range = number | null;

export interface ChartRange {
  label: string;
  months: Range;
}

export const chartRanges: readonly ChartRange[] = [
  { label: '1Y', months: 12 },
  { label: '2Y', months: 24 },
  { label: '5Y', months: 60 },
  { label: '10Y', months: 120 },
  { label: 'All', months: null },
];

// The stored text of a range: "null" for All.
export function rangeText(range: Range): string {
  return range === null ? 'null' : String(range);
}

// A stored range read back: "null" is All, a positive whole number of months
// in digits (blanks around it allowed) is that range, and anything else
// (nothing stored, "1.5", "1e2", "0x10", a text rangeText never writes) is
// the chart's `fallback`.
export function readRangeText(text: string | null, fallback: Range): Range {
  if (text === 'null') return null;
  if (text === null || !/^\s*\d+\s*$/.test(text)) return fallback;
  const n = Number(text);
  return n > 0 ? n : fallback;
}

// Panning: a year at a time over long ranges, a month over short ones.
export function panStep(range: Range): number {
  return range === null || range > 24 ? 12 : 1;
}

export function maxPanOffset(count: number, range: Range): number {
  return range === null ? 0 : Math.max(0, count - range);
}

export function clampOffset(offset: number, count: number, range: Range): number {
  return Math.min(Math.max(0, offset), maxPanOffset(count, range));
}

// The offset after one pan step in `direction`.
export function pannedOffset(offset: number, direction: -1 | 1, count: number, range: Range): number {
  return clampOffset(offset + direction * panStep(range), count, range);
}
