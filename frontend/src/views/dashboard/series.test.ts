import { describe, expect, it } from 'vitest';
import { pannedOffset, panStep } from '../../chart/range';
import { makeAccount, makeProjection } from '../../testing/rows';
import {
  seriesColor,
  chartLines, panDisabled, pannedZoom, pillIds, reconcileActiveSeries, seriesPoints,
  tableMonths, toggleSeries, withoutNetWorth,
} from './series';

const monthKey = (index: number) => `${Math.floor(index / 12)}-${String((index % 12) + 1).padStart(2, '0')}-01`;
// Consecutive month keys from March 2027.
const monthsFrom = (count: number, first = 2027 * 12 + 2) => Array.from({ length: count }, (_, i) => monthKey(first + i));

const accounts = [
  makeAccount({ id: 1, name: 'Brokerage', type: 'investment' }),
  makeAccount({ id: 2, name: 'Visa', type: 'credit_card', cc_payment_type: 'minimum' }),
  makeAccount({ id: 3, name: 'Everyday', type: 'checking' }),
  makeAccount({ id: 4, name: 'Cash', type: 'other' }),
  makeAccount({ id: 5, name: 'HELOC', type: 'line_of_credit' }),
  makeAccount({ id: 6, name: 'Savings', type: 'savings' }),
];

describe('series from the projection', () => {
  const projection = makeProjection({
    '2027-03-01': { net_worth: 900, total_income: 5000, total_expenses: 4100, account_balances: { 2: -300, 3: 1200, 5: 40 } },
    '2027-04-01': { net_worth: null, total_income: 5100, total_expenses: 4200, account_balances: { 3: -50 } },
  });

  it.each([
    ['net worth (a missing amount stays missing)', 'net_worth', [900, null]],
    ['total income', 'total_income', [5000, 5100]],
    ['total expenses', 'total_expenses', [4100, 4200]],
    ['a checking account, signed, 0 where the month has none', 'account_3', [1200, -50]],
    ['a card: what is owed', 'account_2', [300, 0]],
    ['a line of credit in credit owes nothing', 'account_5', [0, 0]],
    ['an account that no longer exists reads its balances as they are', 'account_99', [0, 0]],
  ])('%s', (_, id, values) => {
    expect(seriesPoints(id, projection, accounts).map((p) => p.value)).toEqual(values);
  });

  it('net worth comes from a "Net worth" chart series when the answer holds one', () => {
    const withSeries = { ...projection, chart_series: [{ label: 'Net worth', data: [{ month: '2027-03-01', value: 1 }] }] };
    expect(seriesPoints('net_worth', withSeries, accounts)).toEqual([{ month: '2027-03-01', value: 1 }]);
  });

  it('labels and colours: fixed series, an account by its list position + 3, an unknown id as itself; no colour twice', () => {
    const ids = ['net_worth', 'total_income', 'total_expenses', 'account_1', 'account_6', 'account_99'];
    expect(ids.map((id) => seriesColor(id, accounts))).toEqual([
      '#F59E0B', '#34D399', '#F87171',
      '#F472B6', // position 0: colour 3
      '#F59E0B', // position 5: colour 8, which wraps to 0
      '#F59E0B',
    ]);
    // Shown together, the later lines that would repeat net worth's colour
    // take spare ones.
    expect(chartLines(ids, projection, accounts).map((l) => [l.label, l.color])).toEqual([
      ['Net worth', '#F59E0B'], ['Total income', '#34D399'], ['Total expenses', '#F87171'],
      ['Brokerage', '#F472B6'], ['Savings', '#E879F9'], ['account_99', '#FACC15'],
    ]);
  });
});

describe('the chosen series', () => {
  it.each([
    ['nothing stored: the first checking account, stored', null, accounts, { ids: ['account_3'], store: true }],
    ['nothing stored and no checking account: net worth', null, accounts.slice(0, 2), { ids: ['net_worth'], store: true }],
    ['not JSON: net worth, not stored', '[oops', accounts, { ids: ['net_worth'], store: false }],
    ['not a list: net worth, not stored', '{"a":1}', accounts, { ids: ['net_worth'], store: false }],
    ['a vanished account is dropped and the list stored', '["account_9","account_2"]', accounts, { ids: ['account_2'], store: true }],
    ['emptied by a deletion: net worth alone', '["account_9"]', accounts, { ids: ['net_worth'], store: true }],
    ['the totals stay chosen', '["total_income","account_3","total_expenses"]', accounts,
      { ids: ['total_income', 'account_3', 'total_expenses'], store: false }],
    ['an unchanged list is not stored again', '["net_worth","account_6"]', accounts, { ids: ['net_worth', 'account_6'], store: false }],
  ])('%s', (_, stored, list, expected) => {
    expect(reconcileActiveSeries(stored, list)).toEqual(expected);
  });

  it.each([
    ['an inactive pill is appended', ['account_3'], 'total_income', ['account_3', 'total_income']],
    ['an active one is removed', ['account_3', 'total_income'], 'account_3', ['total_income']],
    ['the last active one stays', ['account_3'], 'account_3', ['account_3']],
  ])('toggle: %s', (_, active, id, expected) => {
    expect(toggleSeries(active, id)).toEqual(expected);
  });

  it.each([
    [['account_3', 'net_worth'], ['account_3']],
    [['net_worth'], ['net_worth']],
    [['account_3'], ['account_3']],
  ])('hiding net worth: %j → %j', (active, expected) => {
    expect(withoutNetWorth(active)).toEqual(expected);
  });

  it('pills: the totals, the accounts by group without other-type ones, net worth while shown', () => {
    expect(pillIds(accounts, false)).toEqual(['total_income', 'total_expenses', 'account_3', 'account_1', 'account_6', 'account_2', 'account_5']);
    expect(pillIds(accounts, true).at(-1)).toBe('net_worth');
  });
});

describe('panning', () => {
  it.each([[12, 1], [24, 1], [60, 12], [120, 12], [null, 12]])('range %j pans by %i', (range, step) => {
    expect(panStep(range)).toBe(step);
  });

  it.each([
    ['left stops at 0', 0, -1, 100, 12, 0],
    ['right by a month on 1Y', 0, 1, 100, 12, 1],
    ['right stops at the points less the range', 88, 1, 100, 12, 88],
    ['a year at a time on 5Y', 30, 1, 100, 60, 40],
    ['All never moves', 0, 1, 100, null, 0],
  ] as const)('%s', (_, offset, direction, count, range, expected) => {
    expect(pannedOffset(offset, direction, count, range)).toBe(expected);
  });

  const months = monthsFrom(48); // March 2027 .. February 2031
  it.each([
    ['left by a year keeps the width', { start: '2028-06-01', end: '2028-09-01' }, -1, 12, { start: '2027-06-01', end: '2027-09-01' }],
    ['left clamps the start at the first month', { start: '2027-06-01', end: '2027-09-01' }, -1, 12, { start: '2027-03-01', end: '2027-06-01' }],
    ['right by a month', { start: '2027-06-01', end: '2027-09-01' }, 1, 1, { start: '2027-07-01', end: '2027-10-01' }],
    ['right clamps the end at the last month', { start: '2030-06-01', end: '2030-09-01' }, 1, 12, { start: '2030-11-01', end: '2031-02-01' }],
  ] as const)('zoomed: %s', (_, zoom, direction, step, expected) => {
    expect(pannedZoom(zoom, direction, step, months)).toEqual(expected);
  });

  it.each([
    ['at offset 0', { zoom: null, offset: 0, range: 12 }, { left: true, right: false }],
    ['at the last offset', { zoom: null, offset: 36, range: 12 }, { left: false, right: true }],
    ['All', { zoom: null, offset: 0, range: null }, { left: true, right: true }],
    ['a window at the start', { zoom: { start: '2027-03-01', end: '2027-08-01' }, offset: 0, range: 12 }, { left: true, right: false }],
    ['a window at the end', { zoom: { start: '2030-01-01', end: '2031-02-01' }, offset: 0, range: 12 }, { left: false, right: true }],
  ])('disabled %s', (_, state, expected) => {
    expect(panDisabled({ ...state, months })).toEqual(expected);
  });
});

describe('tableMonths', () => {
  const months = monthsFrom(480); // a 40-year projection from March 2027
  const projection = makeProjection(Object.fromEntries(months.map((m) => [m, {}])));
  const current = '2027-03-01';

  it.each([
    ['1Y: the 12 months after the current one', { zoom: null, offset: 0, range: 12 }, 12, '2027-04-01', '2028-03-01'],
    ['All: 120 months', { zoom: null, offset: 0, range: null }, 120, '2027-04-01', '2037-03-01'],
    ['panned: the reference points from the offset', { zoom: null, offset: 5, range: 12 }, 12, '2027-08-01', '2028-07-01'],
    ['panned near the end: up to the last', { zoom: null, offset: 470, range: 24 }, 10, '2066-05-01', '2067-02-01'],
    ['zoomed: the window', { zoom: { start: '2030-01-01', end: '2030-06-01' }, offset: 3, range: 12 }, 6, '2030-01-01', '2030-06-01'],
  ])('%s', (_, state, count, first, last) => {
    const out = tableMonths({ ...state, months }, projection, current);
    expect([out.length, out[0], out.at(-1)]).toEqual([count, first, last]);
  });

  it('only months the projection holds', () => {
    const short = makeProjection({ '2027-03-01': {}, '2027-04-01': {}, '2027-05-01': {} });
    expect(tableMonths({ zoom: null, offset: 0, range: 12, months }, short, current)).toEqual(['2027-04-01', '2027-05-01']);
  });
});
