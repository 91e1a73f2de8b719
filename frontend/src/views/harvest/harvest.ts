// Harvest's rules, apart from React: the sandboxes' colours, the chart series
// built from the projections, the comparison chart's window (range, pan and a
// zoom kept as point indexes), the axis money text and the texts of the
// editor's rows.
//
// The chart's window is always worked out from the live points: every series
// is cut at the same indexes, so the lines stay aligned month for month.
import type { Id, Milestone, MonthKey, Projection, Sandbox, SandboxBill, SandboxStream } from '../../answers';
import { formatMoney, formatMoneyCompact } from '../../format/money';
import { formatMonthLong } from '../../format/months';

export const sandboxColors = [
  '#D97706', '#C2410C', '#B91C1C', '#CA8A04', '#92400E', '#EA580C', '#A16207', '#78350F',
] as const;

export const LIVE_COLOR = '#A89268';
// The title bar's name of a sandbox that has no colour of its own.
export const UNCOLORED_TITLE = '#6366F1';

// A list command's answer; anything that is not a list counts as empty.
export const asList = <T,>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

const paletteAt = (n: number) => sandboxColors[((n % sandboxColors.length) + sandboxColors.length) % sandboxColors.length];

// The colour a new sandbox is created with, when `count` exist already.
export function newSandboxColor(count: number): string {
  return paletteAt(count);
}

// The colour of a copy made while `count` sandboxes exist.
export function copySandboxColor(count: number): string {
  return paletteAt(count + 1);
}

const hasColor = (s: Pick<Sandbox, 'color'>): s is { color: string } => typeof s.color === 'string' && s.color !== '';

// A sandbox's line: its own colour, else the palette at its list position.
export function sandboxColor(sandbox: Pick<Sandbox, 'color'>, position: number): string {
  return hasColor(sandbox) ? sandbox.color : paletteAt(position);
}

export function titleColor(sandbox: Pick<Sandbox, 'color'>): string {
  return hasColor(sandbox) ? sandbox.color : UNCOLORED_TITLE;
}

export interface ChartPoint {
  month: MonthKey;
  value: number | null;
}

export interface SandboxSeries {
  id: Id;
  label: string;
  color: string;
  points: ChartPoint[];
}

// Net worth per month, in the answer's month order.
export function netWorthPoints(projection: Projection | null | undefined): ChartPoint[] {
  if (!projection || projection.months === null || typeof projection.months !== 'object') return [];
  return Object.entries(projection.months).map(([month, m]) => ({ month, value: m?.net_worth ?? null }));
}

// One series per sandbox that has a projection, in list order.
export function sandboxSeries(sandboxes: readonly Sandbox[], projections: ReadonlyMap<Id, Projection>): SandboxSeries[] {
  const out: SandboxSeries[] = [];
  sandboxes.forEach((s, position) => {
    const projection = projections.get(s.id);
    if (projection) out.push({ id: s.id, label: s.label, color: sandboxColor(s, position), points: netWorthPoints(projection) });
  });
  return out;
}

// The milestones the chart marks: the selected sandbox's own, or the live
// ones when nothing is selected.
export function chartMilestones(milestones: readonly Milestone[], selectedId: Id | null): Milestone[] {
  return milestones.filter((m) => (selectedId === null ? m.sandbox_session_id === null : m.sandbox_session_id === selectedId));
}

// Range and panning ------------------------------------------------------

export const RANGE_KEY = 'harvest_chart_range';
export const DEFAULT_RANGE = 60;

// Months, or null for All.
export type Range = number | null;

export const chartRanges: readonly { label: string; months: Range }[] = [
  { label: '1Y', months: 12 },
  { label: '2Y', months: 24 },
  { label: '5Y', months: 60 },
  { label: '10Y', months: 120 },
  { label: 'All', months: null },
];

// The stored text: "null" is All; anything that is not a positive whole
// number of months (or nothing stored) is the default.
export function parseRange(text: string | null): Range {
  if (text === 'null') return null;
  if (text === null || !/^\s*\d+\s*$/.test(text)) return DEFAULT_RANGE;
  const n = Number(text);
  return n > 0 ? n : DEFAULT_RANGE;
}

export function rangeText(range: Range): string {
  return range === null ? 'null' : String(range);
}

export function panStep(range: Range): number {
  return range === null || range > 24 ? 12 : 1;
}

export function maxPanOffset(pointCount: number, range: Range): number {
  return range === null ? 0 : Math.max(0, pointCount - range);
}

export function clampOffset(offset: number, pointCount: number, range: Range): number {
  return Math.min(Math.max(0, offset), maxPanOffset(pointCount, range));
}

// A span of point indexes, the end excluded.
export interface IndexWindow {
  start: number;
  end: number;
}

// The indexes of the live points the chart shows: the range window (from the
// pan offset, as many as the range), then the zoom window inside it, whose
// indexes count from the range window's first point.
export function visibleWindow(pointCount: number, range: Range, offset: number, zoom: IndexWindow | null): IndexWindow {
  const start = Math.min(Math.max(0, offset), pointCount);
  const end = range === null ? pointCount : Math.min(pointCount, start + range);
  if (!zoom) return { start, end };
  const zs = Math.min(start + Math.max(0, zoom.start), end);
  const ze = Math.min(start + Math.max(0, zoom.end), end);
  return ze > zs ? { start: zs, end: ze } : { start, end };
}

export function cutPoints<T>(points: readonly T[], w: IndexWindow): T[] {
  return points.slice(w.start, w.end);
}

// A drag from shown point `from` to shown point `to` (indexes among the shown
// points, in either order): the new zoom window, in the range window's
// indexes, when it covers 3 or more points counted with both ends; else none.
export function zoomFromDrag(
  from: number, to: number, shown: IndexWindow, rangeStart: number,
): IndexWindow | null {
  const lo = Math.min(from, to);
  const hi = Math.max(from, to);
  if (hi - lo + 1 < 3) return null;
  const base = shown.start - rangeStart;
  return { start: base + lo, end: base + hi + 1 };
}

// Pills: the last shown line cannot be hidden.
export function toggleHidden(hidden: ReadonlySet<string>, key: string, allKeys: readonly string[]): Set<string> {
  const next = new Set(hidden);
  if (next.has(key)) {
    next.delete(key);
    return next;
  }
  const shown = allKeys.filter((k) => !next.has(k));
  if (shown.length <= 1 && shown.includes(key)) return next;
  next.add(key);
  return next;
}

export const LIVE_KEY = 'live';
export const seriesKey = (id: Id) => `sandbox-${id}`;

// Axis labels: millions with one decimal, thousands whole, else the compact
// money text.
export function formatAxisMoney(value: number): string {
  const abs = Math.abs(value);
  const sign = value < 0 ? '-' : '';
  if (abs >= 1_000_000) return `${sign}$${(abs / 1_000_000).toFixed(1).replace(/\.0$/, '')}M`;
  if (abs >= 1_000) return `${sign}$${Math.round(abs / 1_000)}K`;
  return formatMoneyCompact(value);
}

// Editor rows -------------------------------------------------------------

export type HarvestItem = { kind: 'stream'; item: SandboxStream } | { kind: 'bill'; item: SandboxBill };

export function colaPercent(rate: number): number {
  return Math.round(rate * 100 * 100) / 100;
}

// The line under an item's label: amount per period, the span, and a
// stream's yearly raise.
export function itemSummary(entry: HarvestItem): string {
  const { item } = entry;
  const amount = entry.kind === 'stream' ? entry.item.amount : entry.item.default_amount;
  const per = item.frequency === 'monthly' ? 'mo' : item.frequency;
  let text = `${formatMoney(amount)}/${per} · ${formatMonthLong(item.start_month)}`;
  text += item.end_month ? ` – ${formatMonthLong(item.end_month)}` : ' →';
  if (entry.kind === 'stream' && entry.item.escalation_rate) text += ` · ${colaPercent(entry.item.escalation_rate)}% COLA`;
  return text;
}

// "Stream 7" / "Bill 7" when the live item is gone.
export function liveLabel(labels: ReadonlyMap<Id, string>, id: Id, word: 'Stream' | 'Bill'): string {
  return labels.get(id) ?? `${word} ${id}`;
}
