// The arithmetic of the projection chart: which points are visible, where
// they sit in the drawing, the grid, the month ticks, the line paths, where a
// debt is paid off, the milestone captions and what a drag means. No React
// here; the component only draws what these functions answer.
//
// The drawing is a fixed box of drawing units (700 × 220 by default),
// stretched to the card's width; the plot is that box less its margins.
// A month is a month key ("YYYY-MM-01"), compared as text.

import { graphemeCount, limitGraphemes } from '../format/inputRules';
import { groupBy } from '../lists/groupBy';

export interface ChartPoint {
  month: string;
  // null where the answer had no finite amount: no point is drawn there.
  value: number | null;
}

export interface ZoomWindow {
  start: string;
  end: string;
}

export interface Margins {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export interface Frame {
  width: number;
  height: number;
  margins: Margins;
}

export const dashboardFrame: Frame = { width: 700, height: 220, margins: { top: 20, right: 24, bottom: 36, left: 72 } };

export const plotWidth = (f: Frame) => f.width - f.margins.left - f.margins.right;
export const plotHeight = (f: Frame) => f.height - f.margins.top - f.margins.bottom;

// The points shown: with a zoom window, those from the first point not
// before its start to the last not after its end (all of them when that
// leaves none); else from the pan offset on, as many as the range (the rest
// with no range).
export function visiblePoints<P extends { month: string }>(
  points: readonly P[],
  view: { zoom: ZoomWindow | null; offset: number; range: number | null },
): P[] {
  if (view.zoom) {
    const { start, end } = view.zoom;
    const first = points.findIndex((p) => p.month >= start);
    let last = -1;
    for (let i = points.length - 1; i >= 0; i--) {
      if (points[i].month <= end) {
        last = i;
        break;
      }
    }
    if (first < 0 || last < first) return points.slice();
    return points.slice(first, last + 1);
  }
  const from = Math.max(0, view.offset);
  return view.range === null ? points.slice(from) : points.slice(from, from + view.range);
}

export interface Scale {
  min: number;
  max: number;
  span: number;
}

// From the lowest visible value (never above 0) to the highest; a flat
// chart spans 1 so nothing divides by zero.
export function valueScale(values: Iterable<number | null>): Scale {
  let min = 0;
  let max = -Infinity;
  for (const v of values) {
    if (v === null || !Number.isFinite(v)) continue;
    if (v < min) min = v;
    if (v > max) max = v;
  }
  if (max === -Infinity) max = 0;
  const span = max - min === 0 ? 1 : max - min;
  return { min, max, span };
}

// Plot coordinates (the plot's top left is 0, 0).
export function xAt(index: number, count: number, width: number): number {
  return count <= 1 ? 0 : (index / (count - 1)) * width;
}

export function yAt(value: number, scale: Scale, height: number): number {
  return height - ((value - scale.min) / scale.span) * height;
}

// Coordinates are written with one decimal.
export const coord = (n: number) => (Math.round(n * 10) / 10).toFixed(1);

export interface GridLine {
  value: number;
  y: number;
}

// Five lines from the bottom of the scale to its top.
export function gridLines(scale: Scale, height: number): GridLine[] {
  return [0, 1, 2, 3, 4].map((k) => {
    const value = scale.min + (scale.span / 4) * k;
    return { value, y: yAt(value, scale, height) };
  });
}

// A zero line only when the scale has values on both sides of it.
export function zeroLineY(scale: Scale, height: number): number | null {
  return scale.min < 0 && scale.max > 0 ? yAt(0, scale, height) : null;
}

export function tickStep(count: number): number {
  return Math.max(1, Math.floor(count / 8));
}

// The indexes of the labelled months.
export function tickIndexes(count: number): number[] {
  const step = tickStep(count);
  const out: number[] = [];
  for (let i = 0; i < count; i += step) out.push(i);
  return out;
}

// An SVG path through the points at the given plot places; a missing value
// breaks the line.
export function linePath(values: readonly (number | null)[], xs: readonly number[], scale: Scale, height: number): string {
  let d = '';
  let pen = false;
  for (let i = 0; i < values.length; i++) {
    const v = values[i];
    if (v === null || !Number.isFinite(v)) {
      pen = false;
      continue;
    }
    d += `${pen ? 'L' : 'M'}${coord(xs[i])} ${coord(yAt(v, scale, height))}`;
    pen = true;
  }
  return d;
}

// The area under a line down to the foot of the plot, for its fill; empty
// when there is no unbroken line to fill under.
export function areaPath(values: readonly (number | null)[], xs: readonly number[], scale: Scale, height: number): string {
  const drawn = values.map((v, i) => (v === null || !Number.isFinite(v) ? -1 : i)).filter((i) => i >= 0);
  if (drawn.length < 2) return '';
  const first = drawn[0];
  const last = drawn[drawn.length - 1];
  return `${linePath(values, xs, scale, height)}L${coord(xs[last])} ${coord(height)}L${coord(xs[first])} ${coord(height)}Z`;
}

// Where a debt is paid off: the first point after the first whose value is
// exactly 0 while the point before it is above 0; none unless some visible
// value is above 0.
export function paidOffIndex(values: readonly (number | null)[]): number | null {
  if (!values.some((v) => v !== null && v > 0)) return null;
  for (let i = 1; i < values.length; i++) {
    const before = values[i - 1];
    if (values[i] === 0 && before !== null && before > 0) return i;
  }
  return null;
}

export interface MilestoneLike {
  planned_month: string;
  label: string;
  emoji?: string | null;
}

export const MILESTONE_CAPTION_MAX = 22;

// The caption of one month's milestones: each its emoji and a blank (when it
// has one) and its label, joined by " · ", cut to 21 characters and "…" when
// longer than 22. Characters are counted as a person sees them, so an emoji
// (a family, a flag) is never split.
export function milestoneCaption(group: readonly MilestoneLike[]): string {
  const text = group.map((m) => (m.emoji ? `${m.emoji} ${m.label}` : m.label)).join(' · ');
  return graphemeCount(text) > MILESTONE_CAPTION_MAX ? `${limitGraphemes(text, MILESTONE_CAPTION_MAX - 1)}…` : text;
}

// The short form of a month's caption, when the whole one has no room: its
// emoji alone (none when no milestone of the month has one).
export function milestoneShortCaption(group: readonly MilestoneLike[]): string {
  return group.map((m) => m.emoji ?? '').filter((e) => e !== '').join(' ');
}

export interface CaptionItem {
  month: string;
  x: number;
  text: string;
  short: string;
}

export interface PlacedCaption {
  month: string;
  x: number;
  text: string;
  row: 0 | 1;
}

// About how wide a caption is drawn, in drawing units; an emoji counts as
// two letters.
export function captionWidth(text: string, fontSize: number): number {
  let letters = 0;
  for (const ch of text) letters += /\p{Extended_Pictographic}/u.test(ch) ? 2 : 1;
  return letters * fontSize * 0.6;
}

const CAPTION_GAP = 6;

// Captions of months close together would print over one another. Going
// left to right, each takes the first of two rows where it clears the
// captions already there; failing that its short form is tried the same
// way; failing that it is left out (its marker stays, and the tooltip names
// it).
export function placeCaptions(items: readonly CaptionItem[], fontSize: number): PlacedCaption[] {
  const rowEnds = [-Infinity, -Infinity];
  const placed: PlacedCaption[] = [];
  for (const item of [...items].sort((p, q) => p.x - q.x)) {
    for (const text of [item.text, item.short]) {
      if (text === '') continue;
      const half = captionWidth(text, fontSize) / 2;
      const row = rowEnds.findIndex((end) => item.x - half >= end + CAPTION_GAP);
      if (row < 0) continue;
      rowEnds[row] = item.x + half;
      placed.push({ month: item.month, x: item.x, text, row: row as 0 | 1 });
      break;
    }
  }
  return placed;
}

// Milestones by month, in the order they come.
export function groupMilestones<M extends MilestoneLike>(milestones: readonly M[]): Map<string, M[]> {
  return groupBy(milestones, (m) => m.planned_month);
}

// The visible point nearest to a place on the plot.
export function nearestIndex(x: number, count: number, width: number): number {
  if (count <= 1) return 0;
  const i = Math.round((x / width) * (count - 1));
  return Math.min(count - 1, Math.max(0, i));
}

export interface DragRule {
  // How many points apart the ends must lie for a drag to zoom.
  minApart: number;
  // Whether a shorter drag (or a plain click) opens the month where it began.
  clickWhenShort: boolean;
}

export type DragOutcome =
  | { kind: 'zoom'; from: number; to: number }
  | { kind: 'click'; index: number }
  | { kind: 'none' };

// What releasing a drag from point `start` to point `end` does.
export function dragOutcome(start: number, end: number, rule: DragRule): DragOutcome {
  if (Math.abs(end - start) >= rule.minApart) return { kind: 'zoom', from: Math.min(start, end), to: Math.max(start, end) };
  return rule.clickWhenShort ? { kind: 'click', index: start } : { kind: 'none' };
}

// The side new lines slide in from after the shown span moved: from the
// right when it moved later, from the left when earlier.
export function slideSide(before: string | undefined, after: string | undefined): 'left' | 'right' | null {
  if (before === undefined || after === undefined || before === after) return null;
  return after > before ? 'right' : 'left';
}

export interface AlignedSeries {
  // The visible months: those of the first series.
  months: string[];
  // Each series' values at those months (null where it has none).
  values: (number | null)[][];
}

// The first series decides the months shown; every series is read at those
// months by its points' month keys, so a series with other months never
// lands on the wrong place.
export function alignSeries(
  series: readonly { points: readonly ChartPoint[] }[],
  view: { zoom: ZoomWindow | null; offset: number; range: number | null },
): AlignedSeries {
  if (series.length === 0) return { months: [], values: [] };
  const shown = visiblePoints(series[0].points, view);
  const months = shown.map((p) => p.month);
  const values = series.map((s, i) => {
    if (i === 0) return shown.map((p) => p.value);
    const byMonth = new Map<string, number | null>();
    for (const p of s.points) byMonth.set(p.month, p.value);
    return months.map((m) => byMonth.get(m) ?? null);
  });
  return { months, values };
}
