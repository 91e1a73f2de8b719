// Harvest's rules, apart from React: the sandboxes' colours, the chart series
// built from the projections, the comparison chart's window (range, pan and a
// zoom kept as point indexes) and look, the axis money text and the texts of
// the editor's rows.
//
// The chart's window is worked out from the live points (the projections of
// the live data and of every sandbox cover the same months); the zoom is kept
// as indexes into the range window and handed to the chart as its months.
import type { Id, Milestone, Projection, Sandbox, SandboxBill, SandboxStream } from '../../answers';
import type { ChartPoint, ZoomWindow } from '../../chart/geometry';
import type { ChartColors, ChartLook } from '../../chart/look';
import type { Range } from '../../chart/range';
import type { LineStyle } from '../../chart/ProjectionChart';
import { formatMoney } from '../../format/money';
import { formatMonthLong } from '../../format/months';
import { ratePercent } from '../../format/rates';

export type { ChartPoint } from '../../chart/geometry';

export const sandboxColors = [
  '#D97706', '#C2410C', '#B91C1C', '#CA8A04', '#92400E', '#EA580C', '#A16207', '#78350F',
] as const;

export const LIVE_COLOR = '#A89268';
// The title bar's name of a sandbox that has no colour of its own.
export const UNCOLORED_TITLE = '#6366F1';

const paletteAt = (n: number) => sandboxColors[((n % sandboxColors.length) + sandboxColors.length) % sandboxColors.length];

// The palette's first colour from `start` on that no sandbox shows, so two
// sandboxes never share a colour while one is free; the colour at `start`
// once all are taken.
function freeColor(sandboxes: readonly Pick<Sandbox, 'color'>[], start: number): string {
  const used = new Set(sandboxes.map((s, i) => sandboxColor(s, i).toUpperCase()));
  for (let k = 0; k < sandboxColors.length; k++) {
    const color = paletteAt(start + k);
    if (!used.has(color)) return color;
  }
  return paletteAt(start);
}

// The colour a new sandbox is created with, beside the existing ones.
export function newSandboxColor(sandboxes: readonly Pick<Sandbox, 'color'>[]): string {
  return freeColor(sandboxes, sandboxes.length);
}

// The colour of a copy made beside the existing ones.
export function copySandboxColor(sandboxes: readonly Pick<Sandbox, 'color'>[]): string {
  return freeColor(sandboxes, sandboxes.length + 1);
}

const hasColor = (s: Pick<Sandbox, 'color'>): s is { color: string } => typeof s.color === 'string' && s.color !== '';

// A sandbox's line: its own colour, else the palette at its list position.
export function sandboxColor(sandbox: Pick<Sandbox, 'color'>, position: number): string {
  return hasColor(sandbox) ? sandbox.color : paletteAt(position);
}

export function titleColor(sandbox: Pick<Sandbox, 'color'>): string {
  return hasColor(sandbox) ? sandbox.color : UNCOLORED_TITLE;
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

// The zoom window as the first and last month it shows.
export function zoomMonths(points: readonly ChartPoint[], w: IndexWindow): ZoomWindow | null {
  return w.end > w.start && w.end <= points.length ? { start: points[w.start].month, end: points[w.end - 1].month } : null;
}

// The zoom window, in the range window's indexes, of a span the chart chose by
// its first and last month (both ends included); none when a month is not
// among the points.
export function zoomFromSpan(points: readonly ChartPoint[], rangeStart: number, span: ZoomWindow): IndexWindow | null {
  const first = points.findIndex((p) => p.month === span.start);
  const last = points.findIndex((p) => p.month === span.end);
  if (first < 0 || last < first) return null;
  return { start: first - rangeStart, end: last + 1 - rangeStart };
}

// How the comparison chart differs from the Dashboard's: its frame and
// colours (the same in both themes), axis money, no zero line, fill or
// paid-off marks, and a drag that zooms once it covers 3 points counted
// with both ends and otherwise does nothing.
// Its labels read at 4.5:1 on either theme's card: spring takes darker
// shades of the browns and night a lighter milestone label.
const comparisonColors: ChartColors = {
  grid: 'rgba(160,120,60,0.13)',
  zeroLine: 'transparent',
  valueLabel: '#82735C',
  monthLabel: '#86724D',
  hoverLine: 'rgba(180,130,60,0.35)',
  milestoneLine: 'rgba(217,119,6,0.35)',
  milestoneMark: '#D97706',
  milestoneLabel: '#B45309',
  selectionFill: 'rgba(217,119,6,0.12)',
  selectionEdge: 'rgba(217,119,6,0.45)',
};

export const NO_PROJECTION_TEXT = 'Select a scenario — projection runs automatically';

export const comparisonLook: ChartLook = {
  frame: { width: 700, height: 220, margins: { top: 16, right: 20, bottom: 36, left: 72 } },
  colors: {
    spring: comparisonColors,
    night: { ...comparisonColors, valueLabel: '#9C8B72', monthLabel: LIVE_COLOR, milestoneLabel: '#D6630B' },
  },
  zeroLine: false,
  mainFill: false,
  paidOffMarkers: false,
  drag: { minApart: 2, clickWhenShort: false },
  cursor: 'crosshair',
  hint: 'Drag to zoom in',
  emptyText: NO_PROJECTION_TEXT,
};

export const liveLineStyle: LineStyle = { width: 1.5, dash: '5 3', opacity: 0.7, fill: false };
export const sandboxLineStyle: LineStyle = { width: 2, opacity: 1, fill: false, omitMissingInTooltip: true };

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

// Editor rows -------------------------------------------------------------

export type HarvestItem = { kind: 'stream'; item: SandboxStream } | { kind: 'bill'; item: SandboxBill };

// The line under an item's label: amount per period, the span, and a
// stream's yearly raise.
export function itemSummary(entry: HarvestItem): string {
  const { item } = entry;
  const amount = entry.kind === 'stream' ? entry.item.amount : entry.item.default_amount;
  const per = item.frequency === 'monthly' ? 'mo' : item.frequency;
  let text = `${formatMoney(amount)}/${per} · ${formatMonthLong(item.start_month)}`;
  text += item.end_month ? ` – ${formatMonthLong(item.end_month)}` : ' →';
  if (entry.kind === 'stream' && entry.item.escalation_rate) text += ` · ${ratePercent(entry.item.escalation_rate)}% COLA`;
  return text;
}

// A stop's month is the first month without the item (the forecast leaves it
// out from that month on), and the row and the form's hint say it in the same
// words: "stops from June 2028" for a phone bill last charged in May 2028.
export const stopHints = {
  income: 'Income stops from this month onward in this scenario',
  expense: 'Expense stops from this month onward in this scenario',
} as const;

export function stopText(month: string): string {
  return `stops from ${formatMonthLong(month)}`;
}

// "Stream 7" / "Bill 7" when the live item is gone.
export function liveLabel(labels: ReadonlyMap<Id, string>, id: Id, word: 'Stream' | 'Bill'): string {
  return labels.get(id) ?? `${word} ${id}`;
}
