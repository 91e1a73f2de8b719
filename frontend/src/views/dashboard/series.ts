// The Dashboard's chart: which series exist and how each is read from the
// projection, the chosen series and how they survive changes to the account
// list, the range buttons, panning (by offset, or by moving a zoom window)
// and the months the balance table follows.
import type { Account, AccountType, Projection } from '../../answers';
import type { ChartLine, ChartPoint, ZoomWindow } from '../../chart/ProjectionChart';
import { isDebtType } from '../../cards/debt';
import { maxPanOffset } from '../../chart/range';
import { parseYearMonth, shiftMonthKey } from '../../format/months';
import { readJsonList } from '../../storage';
import { distinctColors } from '../../chart/colors';

export const NET_WORTH = 'net_worth';
export const TOTAL_INCOME = 'total_income';
export const TOTAL_EXPENSES = 'total_expenses';
const ACCOUNT_PREFIX = 'account_';

export const accountSeriesId = (accountId: number) => `${ACCOUNT_PREFIX}${accountId}`;

export const accountColors = ['#F59E0B', '#38BDF8', '#34D399', '#F472B6', '#A78BFA', '#FB923C', '#22D3EE', '#4ADE80'] as const;

export function accountColor(n: number): string {
  return accountColors[((n % accountColors.length) + accountColors.length) % accountColors.length];
}

const fixedSeries: Record<string, { label: string; color: string }> = {
  [NET_WORTH]: { label: 'Net worth', color: '#F59E0B' },
  [TOTAL_INCOME]: { label: 'Total income', color: '#34D399' },
  [TOTAL_EXPENSES]: { label: 'Total expenses', color: '#F87171' },
};

export const FALLBACK_COLOR = '#F59E0B';

export const DEFAULT_RANGE = 12;

// Account groups in the order the pills and the table columns list them.
export const listGroups: readonly (readonly AccountType[])[] = [
  ['checking'], ['savings', 'investment'], ['credit_card'], ['line_of_credit'],
];

// The accounts of the groups, group by group, each group in list order;
// accounts of no group are left out.
export function groupAccounts(accounts: readonly Account[], groups: readonly (readonly AccountType[])[]): Account[] {
  return groups.flatMap((types) => accounts.filter((a) => types.includes(a.type)));
}


function accountOf(id: string, accounts: readonly Account[]): { account: Account; position: number } | null {
  if (!id.startsWith(ACCOUNT_PREFIX)) return null;
  const accountId = Number(id.slice(ACCOUNT_PREFIX.length));
  const position = accounts.findIndex((a) => a.id === accountId);
  return position < 0 ? null : { account: accounts[position], position };
}

export function seriesLabel(id: string, accounts: readonly Account[]): string {
  return fixedSeries[id]?.label ?? accountOf(id, accounts)?.account.name ?? id;
}

export function seriesColor(id: string, accounts: readonly Account[]): string {
  const fixed = fixedSeries[id];
  if (fixed) return fixed.color;
  const found = accountOf(id, accounts);
  return found ? accountColor(found.position + 3) : FALLBACK_COLOR;
}

const finite = (v: number | null | undefined): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

// A series' points, month by month in the answer's order. An account's
// value is its closing balance (0 when the month has none); for a card or a
// line of credit it is what is owed, never below 0.
export function seriesPoints(id: string, projection: Projection | null, accounts: readonly Account[]): ChartPoint[] {
  if (!projection) return [];
  const months = Object.values(projection.months);
  if (id === NET_WORTH) {
    const entry = projection.chart_series?.find((s) => s.label === 'Net worth');
    if (entry) return entry.data.map((d) => ({ month: d.month, value: finite(d.value) }));
    return months.map((m) => ({ month: m.month, value: finite(m.net_worth) }));
  }
  if (id === TOTAL_INCOME) return months.map((m) => ({ month: m.month, value: finite(m.total_income) }));
  if (id === TOTAL_EXPENSES) return months.map((m) => ({ month: m.month, value: finite(m.total_expenses) }));
  if (!id.startsWith(ACCOUNT_PREFIX)) return [];
  const key = id.slice(ACCOUNT_PREFIX.length);
  const debt = accountOf(id, accounts)?.account;
  const owed = debt !== undefined && isDebtType(debt.type);
  return months.map((m) => {
    const balance = finite(m.account_balances[key]) ?? 0;
    return { month: m.month, value: owed ? Math.max(0, -balance) : balance };
  });
}

// The colours of the shown series: each its own, unless an earlier one
// already has it (the pills use the same).
export function shownColors(ids: readonly string[], accounts: readonly Account[]): Map<string, string> {
  const colours = distinctColors(ids.map((id) => seriesColor(id, accounts)));
  return new Map(ids.map((id, i) => [id, colours[i]]));
}

export function chartLines(ids: readonly string[], projection: Projection | null, accounts: readonly Account[]): ChartLine[] {
  const colours = shownColors(ids, accounts);
  return ids.map((id) => ({
    id,
    label: seriesLabel(id, accounts),
    color: colours.get(id)!,
    points: seriesPoints(id, projection, accounts),
  }));
}

// What the account list allows as a chosen series: the three totals and the
// series of accounts that exist.
function allowedSeries(accounts: readonly Account[]): Set<string> {
  return new Set([NET_WORTH, TOTAL_INCOME, TOTAL_EXPENSES, ...accounts.map((a) => accountSeriesId(a.id))]);
}

export function defaultActiveSeries(accounts: readonly Account[]): string[] {
  const checking = accounts.find((a) => a.type === 'checking');
  return [checking ? accountSeriesId(checking.id) : NET_WORTH];
}

// The chosen series after the account list changed (`stored` is the text
// kept in local storage). `store` says whether the answer must be written
// back: a default chosen for nothing stored, or a stored list that lost ids.
export function reconcileActiveSeries(stored: string | null, accounts: readonly Account[]): { ids: string[]; store: boolean } {
  if (stored === null) return { ids: defaultActiveSeries(accounts), store: true };
  const parsed = readJsonList(stored);
  if (parsed === null) return { ids: [NET_WORTH], store: false };
  const allowed = allowedSeries(accounts);
  const kept = parsed.filter((id): id is string => typeof id === 'string' && allowed.has(id));
  const ids = kept.length === 0 ? [NET_WORTH] : kept;
  return { ids, store: !sameIds(ids, parsed) };
}

export const sameIds = (a: readonly unknown[], b: readonly unknown[] | null): boolean =>
  b !== null && a.length === b.length && a.every((x, i) => x === b[i]);

// A click on a pill: an inactive series is appended, an active one removed
// unless it is the last.
export function toggleSeries(active: readonly string[], id: string): string[] {
  if (!active.includes(id)) return [...active, id];
  return active.length === 1 ? [...active] : active.filter((x) => x !== id);
}

// Hiding net worth also takes its line off the chart, unless it is the only
// line.
export function withoutNetWorth(active: readonly string[]): string[] {
  return active.length === 1 && active[0] === NET_WORTH ? [...active] : active.filter((x) => x !== NET_WORTH);
}

// The pills: the two totals, the accounts by group (other-type accounts get
// none), then net worth while it is shown.
export function pillIds(accounts: readonly Account[], showNetWorth: boolean): string[] {
  const ids = [TOTAL_INCOME, TOTAL_EXPENSES, ...groupAccounts(accounts, listGroups).map((a) => accountSeriesId(a.id))];
  return showNetWorth ? [...ids, NET_WORTH] : ids;
}


function monthsBetween(from: string, to: string): number {
  const a = parseYearMonth(from);
  const b = parseYearMonth(to);
  return a && b ? (b.year - a.year) * 12 + (b.month - a.month) : 0;
}

// A zoom window moved by the step, keeping its width, clamped at the
// reference series' first and last months.
export function pannedZoom(zoom: ZoomWindow, direction: -1 | 1, step: number, months: readonly string[]): ZoomWindow {
  if (months.length === 0) return zoom;
  const width = monthsBetween(zoom.start, zoom.end);
  const first = months[0];
  const last = months[months.length - 1];
  if (direction < 0) {
    const shifted = shiftMonthKey(zoom.start, -step);
    const start = shifted < first ? first : shifted;
    return { start, end: shiftMonthKey(start, width) };
  }
  const shifted = shiftMonthKey(zoom.end, step);
  const end = shifted > last ? last : shifted;
  return { start: shiftMonthKey(end, -width), end };
}

export interface PanState {
  zoom: ZoomWindow | null;
  offset: number;
  range: number | null;
  // The reference series' months.
  months: readonly string[];
}

export function panDisabled({ zoom, offset, range, months }: PanState): { left: boolean; right: boolean } {
  if (zoom) {
    const first = months[0];
    const last = months[months.length - 1];
    return { left: first === undefined || zoom.start <= first, right: last === undefined || zoom.end >= last };
  }
  return { left: offset <= 0, right: offset >= maxPanOffset(months.length, range) };
}

export const ALL_TABLE_MONTHS = 120;

// The months of the balance table, following the chart: the zoom window's,
// else (panned) the reference months from the offset on, as many as the
// range, else the months after the current one, as many as the range (120
// for All). Only months the projection holds.
export function tableMonths(state: PanState, projection: Projection | null, currentMonth: string): string[] {
  if (!projection) return [];
  const held = projection.months;
  const { zoom, offset, range, months } = state;
  let window: string[];
  if (zoom) {
    window = Object.keys(held).filter((m) => m >= zoom.start && m <= zoom.end);
  } else if (offset > 0) {
    window = range === null ? months.slice(offset) : months.slice(offset, offset + range);
  } else {
    const count = range ?? ALL_TABLE_MONTHS;
    window = Array.from({ length: count }, (_, i) => shiftMonthKey(currentMonth, i + 1));
  }
  return window.filter((m) => Object.hasOwn(held, m));
}
