import { describe, expect, it } from 'vitest';
import { nextSort } from '../../lists/sortState';
import { computedPaymentBillIds } from '../../cards/debt';
import type { Account, ThisMonth } from '../../answers';
import {
  makeChecklistBill, makeChecklistIncome, makeOneTimeExpense, makeOneTimeIncome, makeThisMonth, makeTransfer,
} from '../../testing/checklist';
import { makeAccount, makeBill, makeProjection } from '../../testing/rows';
import { billSourceAccount, fallbackAccount, itemAccount, transferAccounts } from '../../fallback';
import {
  paymentAdvice,
  buildSections, canToggle, eventTypeOf, monthClass, normalizeMonthKey, readSort, readSummaryAccounts, sortButtonText,
  sortRows, statusStrip, stepMonth, summarize, tickQuestion, tickTitle, rowKey, toggleSummaryAccount,
  withoutPaidOffCardBills, type MonthClass, type Row,
} from './cashflow';

const TODAY = '2027-03-01';
const toCentsOf = (v: number) => Math.round(v * 100);
// The rows shown, signed, from the starting balance: they must reach the closing.
// (The rounding note makes up the fractions of a cent the rounded rows leave.)
const rowsTotal = (s: ReturnType<typeof summarize>) => (s.startingBalance ?? 0) + s.regularIncome + s.oneTimeIncome
  - s.regularBills - s.cardPayments - s.creditLinePayments - s.oneTimeExpenses + s.transfers.reduce((a, t) => a + t.effect, 0) + s.otherChanges
  + s.rounding;

describe('months', () => {
  it.each([
    ['2027-02-01', 'past'],
    ['2026-12-01', 'past'],
    ['2027-03-01', 'current'],
    ['2027-04-01', 'next'],
    ['2027-05-01', 'later'],
    ['2030-01-01', 'later'],
  ] as const)('%s is %s against March 2027', (key, cls) => {
    expect(monthClass(key, TODAY)).toBe(cls);
  });

  it('the month after December is next across the year', () => {
    expect(monthClass('2028-01-01', '2027-12-01')).toBe('next');
  });

  it.each([
    // class, unlocked, may tick
    ['past', false, false],
    ['past', true, false],
    ['current', false, true],
    ['next', false, true],
    ['later', false, false],
    ['later', true, true],
  ] as const)('a %s month (unlocked %s) may be ticked: %s', (cls, unlocked, allowed) => {
    expect(canToggle(cls, unlocked)).toBe(allowed);
  });

  it.each([
    ['2027-12-01', 1, '2028-01-01'],
    ['2027-01-01', -1, '2026-12-01'],
    ['2027-05-01', 12, '2028-05-01'],
    ['2000-01-01', -1, '2000-01-01'], // would leave the first year
    ['2066-12-01', 1, '2066-12-01'], // would leave the last year
    ['2066-03-01', 12, '2066-03-01'],
    ['2000-06-01', -12, '2000-06-01'],
  ])('a step from %s by %i months gives %s within 2000 to 2066', (from, by, to) => {
    expect(stepMonth(from, by, 2000, 2066)).toBe(to);
  });

  it.each([
    ['2027-07-01', '2027-07-01'],
    ['2027-07', '2027-07-01'],
    ['2027-07-15', '2027-07-01'],
    [undefined, TODAY],
    ['', TODAY],
    ['2027-13-01', TODAY],
  ])('a handed-over month %s opens %s', (given, opened) => {
    expect(normalizeMonthKey(given, TODAY)).toBe(opened);
  });
});

const checking = makeAccount({ id: 1, type: 'checking', current_balance: 1000 });
const savings = makeAccount({ id: 2, type: 'savings', current_balance: 6000, interest_rate: 0.05 });
const fullCard = makeAccount({ id: 3, type: 'credit_card', cc_payment_type: 'full', current_balance: 400 });
const minCard = makeAccount({ id: 4, type: 'credit_card', cc_payment_type: 'minimum', current_balance: 40 });
const fixedCard = makeAccount({ id: 5, type: 'credit_card', cc_payment_type: 'fixed', current_balance: 300 });
const line = makeAccount({ id: 6, type: 'line_of_credit', loc_payment_type: 'interest_only', current_balance: 5000 });
const fixedLine = makeAccount({ id: 7, type: 'line_of_credit', loc_payment_type: 'fixed', current_balance: 5000 });
const accounts: Account[] = [checking, savings, fullCard, minCard, fixedCard, line, fixedLine];

// The back end's list of bills says which payments it computes; the page
// reads that, whatever the account's columns say.
describe('computed card bills', () => {
  const listed = [
    makeBill({ id: 1, pay_to_account_id: 3, computed_payment: 400 }),
    makeBill({ id: 2, pay_to_account_id: 6, computed_payment: null }), // not finite, still computed
    makeBill({ id: 3, pay_to_account_id: 4 }), // its account reads "minimum"; the list's answer decides
  ];
  it.each([
    [1, true],
    [2, true],
    [3, false],
    [99, false], // a bill that is not in the list
  ])('bill %s is computed: %s', (id, computed) => {
    expect(computedPaymentBillIds(listed).has(id)).toBe(computed);
  });
});

describe('card payments of a month without debt', () => {
  const bills = [
    makeChecklistBill({ id: 10, label: 'Min card payment', pay_to_account_id: 4 }),
    makeChecklistBill({ id: 11, label: 'Fixed card payment', pay_to_account_id: 5 }),
    makeChecklistBill({ id: 12, label: 'Full card payment', pay_to_account_id: 3 }),
    makeChecklistBill({ id: 13, label: 'Line payment', pay_to_account_id: 7 }),
    makeChecklistBill({ id: 14, label: 'Savings transfer', pay_to_account_id: 2 }),
    makeChecklistBill({ id: 15, label: 'Rent' }),
  ];
  const shownIn = (month: string, cls: MonthClass, projection: ReturnType<typeof makeProjection> | null) =>
    withoutPaidOffCardBills(makeThisMonth(month, { bills }), cls, projection, accounts).bills.map((b) => b.id);

  it('leaves out, in a future month, the bills of cards and lines that close the month without debt', () => {
    const projection = makeProjection({
      '2027-05-01': { account_balances: { 2: 0, 3: 0, 4: 0, 5: 0, 7: 0 } },
    });
    // The card paid in full and the savings account keep theirs.
    expect(shownIn('2027-05-01', 'later', projection)).toEqual([12, 14, 15]);
    // A balance above 0 is no debt either; a line missing from the month counts as owing.
    expect(shownIn('2027-04-01', 'next', makeProjection({ '2027-04-01': { account_balances: { 4: 0.5, 5: 0 } } })))
      .toEqual([12, 13, 14, 15]);
  });

  it('keeps the payment that clears the debt in its payoff month', () => {
    // The closing balances are 0 because these payments cleared the debts.
    const projection = makeProjection({
      '2027-04-01': { account_balances: { 4: 0, 5: 0, 7: -10 }, bills_applied: { 10: 15, 11: 300, 14: 50 } },
    });
    expect(shownIn('2027-04-01', 'next', projection)).toEqual([10, 11, 12, 13, 14, 15]);
  });

  it.each([
    ['the account is missing from the month', { account_balances: { 3: 0 } }],
    ['the account still owes', { account_balances: { 4: -20, 5: -1, 7: -300 } }],
  ])('keeps them when %s', (_, month) => {
    expect(shownIn('2027-06-01', 'later', makeProjection({ '2027-06-01': month }))).toEqual([10, 11, 12, 13, 14, 15]);
  });

  it('changes nothing in the current or a past month, or a month the projection does not hold', () => {
    const zero = { account_balances: { 4: 0, 5: 0, 7: 0 } };
    expect(shownIn('2027-03-01', 'current', makeProjection({ '2027-03-01': zero }))).toHaveLength(6);
    expect(shownIn('2027-02-01', 'past', makeProjection({ '2027-02-01': zero }))).toHaveLength(6);
    expect(shownIn('2027-09-01', 'later', makeProjection({ '2027-08-01': zero }))).toHaveLength(6);
    expect(shownIn('2027-09-01', 'later', null)).toHaveLength(6);
  });
});

const rowsOf = (rows: Row[]) => rows.map((r) => r.item.label);

describe('sorting and sections', () => {
  const income = [
    makeChecklistIncome({ id: 1, label: 'salary', amount: 2000 }),
    makeChecklistIncome({ id: 2, label: 'Bonus', amount: 500 }),
    makeChecklistIncome({ id: 3, label: 'Salary', amount: 500 }),
    makeChecklistIncome({ id: 4, label: 'apple', amount: 500 }),
  ];
  const rows: Row[] = income.map((item) => ({ kind: 'income', item }));

  it.each([
    [{ key: 'label', dir: 'asc' }, ['apple', 'Bonus', 'salary', 'Salary']],
    [{ key: 'label', dir: 'desc' }, ['salary', 'Salary', 'Bonus', 'apple']],
    [{ key: 'amount', dir: 'asc' }, ['Bonus', 'Salary', 'apple', 'salary']],
    [{ key: 'amount', dir: 'desc' }, ['salary', 'Bonus', 'Salary', 'apple']],
  ] as const)('%o keeps ties in the answer order', (sort, order) => {
    expect(rowsOf(sortRows(rows, sort))).toEqual(order);
  });

  it('sorts by amount, else the amount due, else the usual amount; a missing label sorts as empty', () => {
    const mixed: Row[] = [
      { kind: 'bill', item: makeChecklistBill({ id: 1, label: 'b', default_amount: 50, display_amount: null }) },
      { kind: 'bill', item: makeChecklistBill({ id: 2, label: 'a', default_amount: 0, display_amount: 30 }) },
      { kind: 'one_time_expense', item: makeOneTimeExpense({ id: 3, label: null, amount: 40 }) },
      { kind: 'bill', item: makeChecklistBill({ id: 4, label: 'c', default_amount: null, display_amount: null }) },
    ];
    expect(sortRows(mixed, { key: 'amount', dir: 'asc' }).map((r) => r.item.id)).toEqual([4, 2, 3, 1]);
    expect(sortRows(mixed, { key: 'label', dir: 'asc' }).map((r) => r.item.id)).toEqual([3, 2, 1, 4]);
  });

  it('lists the payment bills the store marks and the automatic bills first, each group in the sort order, and the one-time filter keeps two sections', () => {
    const data = makeThisMonth(TODAY, {
      bills: [
        makeChecklistBill({ id: 1, label: 'Water', default_amount: 20 }),
        makeChecklistBill({ id: 2, label: 'Zeta auto', default_amount: 300 }),
        makeChecklistBill({ id: 3, label: 'Alpha', default_amount: 90 }),
        makeChecklistBill({ id: 4, label: 'Beta auto', is_auto_generated: 1, default_amount: 40 }), // an older file's automatic bill
      ],
      income_streams: income,
      one_time_income: [makeOneTimeIncome({ id: 1 })],
    });
    const marked = new Set([2]); // the payment bill, as the store's list marks it
    const sections = buildSections(data, { key: 'label', dir: 'asc' }, false, marked);
    expect(sections.map((s) => [s.id, s.rows.length, s.addable])).toEqual([
      ['income', 4, false], ['one_time_income', 1, true], ['one_time_expense', 0, true], ['one_time_transfer', 0, true],
      ['bill', 4, false],
    ]);
    expect(rowsOf(sections[4].rows)).toEqual(['Beta auto', 'Zeta auto', 'Alpha', 'Water']);
    expect(rowsOf(buildSections(data, { key: 'label', dir: 'desc' }, false, marked)[4].rows)).toEqual(['Zeta auto', 'Beta auto', 'Water', 'Alpha']);
    expect(rowsOf(buildSections(data, { key: 'amount', dir: 'desc' }, false, marked)[4].rows)).toEqual(['Zeta auto', 'Beta auto', 'Alpha', 'Water']);
    expect(rowsOf(buildSections(data, { key: 'amount', dir: 'asc' }, false, marked)[4].rows)).toEqual(['Beta auto', 'Zeta auto', 'Water', 'Alpha']);
    expect(buildSections(data, { key: 'label', dir: 'asc' }, true).map((s) => s.id)).toEqual(['one_time_income', 'one_time_expense']);
  });

  it('reads the stored sort, turns the active key around and writes the arrow on it', () => {
    expect(readSort(null)).toEqual({ key: 'label', dir: 'asc' });
    expect(readSort('{"key":"amount","dir":"desc"}')).toEqual({ key: 'amount', dir: 'desc' });
    expect(readSort('{"key":"date","dir":"asc"}')).toEqual({ key: 'label', dir: 'asc' });
    expect(readSort('not json')).toEqual({ key: 'label', dir: 'asc' });
    expect(nextSort({ key: 'label', dir: 'asc' }, 'label')).toEqual({ key: 'label', dir: 'desc' });
    expect(nextSort({ key: 'label', dir: 'desc' }, 'label')).toEqual({ key: 'label', dir: 'asc' });
    expect(nextSort({ key: 'label', dir: 'desc' }, 'amount')).toEqual({ key: 'amount', dir: 'asc' });
    expect(['label', 'amount'].map((k) => sortButtonText({ key: 'amount', dir: 'desc' }, k as 'label'))).toEqual(['A-Z ', '$ ↓']);
  });
});

describe('ticking texts', () => {
  it.each([
    [{ kind: 'income', item: makeChecklistIncome({ id: 1, label: 'Pay' }) }, 'Mark "Pay" as already received?', 'Mark as already received'],
    [{ kind: 'one_time_income', item: makeOneTimeIncome({ id: 1, label: 'Gift' }) }, 'Mark "Gift" as already received?', 'Mark as already received'],
    [{ kind: 'one_time_transfer', item: makeTransfer({ id: 1, label: 'Move' }) }, 'Mark "Move" as already transferred?', 'Mark as already transferred'],
    [{ kind: 'bill', item: makeChecklistBill({ id: 1, label: 'Rent' }) }, 'Mark "Rent" as already paid?', 'Mark as already paid'],
    [{ kind: 'one_time_expense', item: makeOneTimeExpense({ id: 1, label: 'Roof' }) }, 'Mark "Roof" as already paid?', 'Mark as already paid'],
    [{ kind: 'bill', item: makeChecklistBill({ id: 1, label: 'Rent', completed: true }) }, 'Remove early completion for "Rent"?', 'Remove early completion'],
  ] as [Row, string, string][])('asks before a future tick: %#', (row, question, title) => {
    expect(tickQuestion(row)).toBe(question);
    expect(tickTitle(row, 'later')).toBe(title);
  });

  it('ticks a paycheck under its own type, apart from the stream with the same id', () => {
    const paycheck: Row = {
      kind: 'income', item: makeChecklistIncome({ id: 12, label: 'Salary — Paycheck 2', frequency: 'biweekly', original_stream_id: 1 }),
    };
    const stream: Row = { kind: 'income', item: makeChecklistIncome({ id: 12, label: 'Pension' }) };
    expect([eventTypeOf(paycheck), eventTypeOf(stream)]).toEqual(['paycheck', 'income']);
    expect([rowKey(paycheck), rowKey(stream)]).toEqual(['paycheck:12', 'income:12']);
  });

  it('titles the current month\'s tick boxes plainly', () => {
    const row: Row = { kind: 'bill', item: makeChecklistBill({ id: 1 }) };
    expect(tickTitle(row, 'current')).toBe('Mark complete');
    expect(tickTitle({ kind: 'bill', item: { ...row.item, completed: true } }, 'current')).toBe('Mark incomplete');
  });
});

describe('the status strip', () => {
  const month = (over: Partial<Omit<ThisMonth, 'month'>>) => makeThisMonth(TODAY, over);

  it.each([
    ['no items', month({}), { text: 'No events scheduled this month.' }],
    [
      'every item ticked',
      month({ bills: [makeChecklistBill({ id: 1, completed: true })], one_time_transfers: [makeTransfer({ id: 1, completed: true })] }),
      { text: 'All events settled ✓' },
    ],
  ])('the current month with %s', (_, data, strip) => {
    expect(statusStrip(data, 'current')).toEqual(strip);
  });

  it('counts every item and adds the pending amounts at the amounts the rows show', () => {
    const data = month({
      income_streams: [makeChecklistIncome({ id: 1, amount: 1200 }), makeChecklistIncome({ id: 2, amount: 99, completed: true })],
      one_time_income: [makeOneTimeIncome({ id: 1, amount: 300 })],
      one_time_expenses: [makeOneTimeExpense({ id: 1, amount: 75.5 })],
      // Transfers count as items but move no money in or out.
      one_time_transfers: [makeTransfer({ id: 1, amount: 5000 })],
      bills: [
        // A card payment the projection computes: its usual amount is 0.
        makeChecklistBill({ id: 1, default_amount: 0, display_amount: 45 }),
        // A schedule entry sets this month's amount above the usual one.
        makeChecklistBill({ id: 2, default_amount: 100, display_amount: 130 }),
        makeChecklistBill({ id: 3, default_amount: 60, completed: true }),
      ],
    });
    expect(statusStrip(data, 'current')).toEqual({
      text: '2 of 8 settled',
      pending: '+$1,500.00 · −$250.50 pending',
    });
  });

  // Each side keeps its sign whatever it adds up to.
  it.each([
    ['no income left', [], [60], '+$0.00 · −$60.00 pending'],
    ['no outflow left', [1200], [], '+$1,200.00 · −$0.00 pending'],
    ['both left', [1200, 0.5], [45], '+$1,200.50 · −$45.00 pending'],
    ['income adding up below zero', [-30], [45], '−$30.00 · −$45.00 pending'],
    ['outflow adding up below zero', [100], [-20], '+$100.00 · +$20.00 pending'],
  ] as const)('with %s', (_, income, bills, pending) => {
    const data = makeThisMonth(TODAY, {
      income_streams: [
        ...income.map((amount, i) => makeChecklistIncome({ id: i + 1, amount })),
        makeChecklistIncome({ id: 99, amount: 500, completed: true }),
      ],
      bills: [
        ...bills.map((amount, i) => makeChecklistBill({ id: i + 1, default_amount: amount })),
        makeChecklistBill({ id: 99, default_amount: 70, completed: true }),
      ],
    });
    expect(statusStrip(data, 'current').pending).toBe(pending);
  });

  it.each([
    ['next', '2027-04-01', { icon: '🌸', text: 'Forecast for April 2027 — click any event to edit' }],
    ['later', '2027-08-01', { icon: '🌸', text: 'Forecast for August 2027 — click any event to edit' }],
    ['past', '2026-11-01', { icon: '◷', text: 'Historical record for November 2026' }],
  ] as const)('a %s month', (cls, key, strip) => {
    expect(statusStrip(makeThisMonth(key, { bills: [makeChecklistBill({ id: 1 })] }), cls)).toEqual(strip);
  });
});

describe('the summary card', () => {
  const data = (key: string) =>
    makeThisMonth(key, {
      income_streams: [makeChecklistIncome({ id: 1, amount: 2000 }), makeChecklistIncome({ id: 2, amount: 100, completed: true })],
      one_time_income: [makeOneTimeIncome({ id: 1, amount: 250 })],
      one_time_expenses: [makeOneTimeExpense({ id: 1, amount: 80 })],
      bills: [
        makeChecklistBill({ id: 1, default_amount: 900, display_amount: 950 }),
        makeChecklistBill({ id: 2, default_amount: 30, display_amount: null }),
        makeChecklistBill({ id: 3, default_amount: 60, completed: true }),
        makeChecklistBill({ id: 4, default_amount: 0, display_amount: 45, is_auto_generated: 1 }),
      ],
      one_time_transfers: [
        makeTransfer({ id: 1, label: 'To savings', amount: 500, from_account_id: 1, to_account_id: 2 }),
        makeTransfer({ id: 2, label: 'From card', amount: 70, from_account_id: 3, to_account_id: 1 }),
        makeTransfer({ id: 3, label: 'Done', amount: 10, from_account_id: 1, to_account_id: 3, completed: true }),
      ],
    });

  it('in the current month before a projection: the current balances and the open items, adding up', () => {
    const s = summarize(data(TODAY), 'current', [1], accounts, null, { cardBills: new Set([4]) });
    expect(s).toEqual({
      kind: 'items',
      startingBalance: 1000,
      regularIncome: 2000,
      oneTimeIncome: 250,
      regularBills: 980,
      cardPayments: 45,
      creditLinePayments: 0,
      oneTimeExpenses: 80,
      unkeptPayments: 0,
      transfers: [
        { id: 1, label: 'To savings', amount: 500, effect: -500 },
        { id: 2, label: 'From card', amount: 70, effect: 70 },
      ],
      otherChanges: 0,
      rounding: 0,
      // 1000 + 2000 + 250 − 980 − 45 − 80 − 500 + 70
      projectedClosing: 1715,
    });
  });


  it('takes the closing from the projection and shows what it adds beyond the items, so the rows add up', () => {
    const projection = makeProjection({ '2027-03-01': { account_balances: { 1: 1234.56, 2: 6100 } } });
    const s = summarize(data(TODAY), 'current', [1, 2], accounts, projection);
    expect(s.kind).toBe('forecast');
    expect(s.projectedClosing).toBeCloseTo(7334.56, 6);
    expect(rowsTotal(s)).toBeCloseTo(7334.56, 6);
  });

  it('counts only the items that move money in or out of the chosen accounts', () => {
    const spread = makeThisMonth(TODAY, {
      income_streams: [makeChecklistIncome({ id: 1, amount: 2000, deposit_account_id: 1 }), makeChecklistIncome({ id: 2, amount: 300, deposit_account_id: 2 })],
      one_time_income: [makeOneTimeIncome({ id: 1, amount: 250, deposit_account_id: 1 })],
      one_time_expenses: [makeOneTimeExpense({ id: 1, amount: 80, pay_from_account_id: 2 })],
      bills: [
        makeChecklistBill({ id: 1, default_amount: 900, pay_from_account_id: 1 }),
        makeChecklistBill({ id: 2, default_amount: 30, pay_from_account_id: null }), // the fallback: checking
        makeChecklistBill({ id: 4, default_amount: 45, pay_from_account_id: 2, pay_to_account_id: 4 }),
      ],
      one_time_transfers: [makeTransfer({ id: 1, label: 'To savings', amount: 500, from_account_id: 1, to_account_id: 2 })],
    });
    const projection = makeProjection({ '2027-03-01': { account_balances: { 1: 790, 2: 6680 } } });
    const onlySavings = summarize(spread, 'current', [2], accounts, projection, { cardBills: new Set([4]) });
    expect(onlySavings).toMatchObject({
      startingBalance: 6000, regularIncome: 300, oneTimeIncome: 0, regularBills: 0, cardPayments: 45, oneTimeExpenses: 80,
      transfers: [{ id: 1, label: 'To savings', amount: 500, effect: 500 }], projectedClosing: 6680,
    });
    // 6000 + 300 − 45 − 80 + 500 = 6675: the forecast adds 5 more (interest), shown as its own row.
    expect(onlySavings.otherChanges).toBe(5);
    expect(rowsTotal(onlySavings)).toBeCloseTo(6680, 6);
    // With a default account set, items without an account of their own move it.
    const viaSavings = summarize(spread, 'current', [2], accounts, projection, { defaultAccountId: 2 });
    expect(viaSavings.regularBills).toBe(30 + 45);
  });

  it('in a later month starts from the projection\'s previous month', () => {
    const projection = makeProjection({
      '2027-07-01': { account_balances: { 1: 3000, 2: 6123.45 } },
      '2027-08-01': { account_balances: { 1: 4200, 2: 6149 } },
    });
    const s = summarize(data('2027-08-01'), 'later', [1, 2], accounts, projection);
    expect(s.startingBalance).toBe(9123.45);
    // A transfer between two chosen accounts moves nothing.
    expect(s.transfers[0]).toEqual({ id: 1, label: 'To savings', amount: 500, effect: 0 });
    expect(s.projectedClosing).toBe(10349);
    expect(rowsTotal(s)).toBeCloseTo(10349, 6);
  });

  it('a month the projection does not reach is no forecast', () => {
    const projection = makeProjection({ '2027-03-01': {}, '2027-04-01': { account_balances: { 1: 800 } } });
    expect(summarize(data('2027-05-01'), 'later', [1], accounts, projection))
      .toMatchObject({ kind: 'outside', startingBalance: 800, projectedClosing: null });
    expect(summarize(data('2027-06-01'), 'later', [1], accounts, projection))
      .toMatchObject({ kind: 'outside', startingBalance: null, projectedClosing: null });
  });

  it('a past month shows what was recorded (the ticked items) and no forecast from today', () => {
    const projection = makeProjection({ '2027-03-01': { account_balances: { 1: 1 } } });
    const s = summarize(data('2027-01-01'), 'past', [1], accounts, projection);
    expect(s).toMatchObject({
      kind: 'recorded', startingBalance: null, projectedClosing: null, regularIncome: 100, regularBills: 60,
      oneTimeIncome: 0, transfers: [{ id: 3, label: 'Done', amount: 10, effect: -10 }],
    });
  });

  it('counts the payment that clears a card in its payoff month (with the hiding rule)', () => {
    const payoff = makeThisMonth('2027-04-01', {
      bills: [makeChecklistBill({ id: 10, default_amount: 0, display_amount: 15, pay_to_account_id: 4 })],
    });
    const projection = makeProjection({ '2027-04-01': { account_balances: { 4: 0 }, bills_applied: { 10: 15 } } });
    const shown = withoutPaidOffCardBills(payoff, 'next', projection, accounts);
    expect(summarize(shown, 'next', [1], accounts, null).regularBills).toBe(15);
  });

  it('lists a card\'s own payment bill as a card payment and first among the bills', () => {
    const month = makeThisMonth(TODAY, {
      bills: [makeChecklistBill({ id: 1, label: 'Rent', default_amount: 900 }), makeChecklistBill({ id: 15, label: 'Visa payment', default_amount: 200 })],
    });
    const s = summarize(month, 'current', [1], accounts, null, { cardBills: new Set([15]) });
    expect([s.regularBills, s.cardPayments]).toEqual([900, 200]);
    const bills = buildSections(month, { key: 'label', dir: 'asc' }, false, new Set([15])).find((x) => x.id === 'bill')!;
    expect(bills.rows.map((r) => r.item.label)).toEqual(['Visa payment', 'Rent']);
  });
});

// Ticked payments into cards and lines of credit: the January of a minimum
// card paid $61.00, a pay-in-full card $600.00 and an interest-only line $50.00.
describe('a ticked card or credit-line payment', () => {
  const JAN = '2027-01-01';
  const minBill = makeChecklistBill({ id: 21, label: 'Min payment', default_amount: 0, display_amount: 61, pay_to_account_id: 4, pay_from_account_id: 1, is_auto_generated: 1 });
  const fullBill = makeChecklistBill({ id: 22, label: 'Full payment', default_amount: 0, display_amount: 600, pay_to_account_id: 3, pay_from_account_id: 1, is_auto_generated: 1 });
  const lineBill = makeChecklistBill({ id: 23, label: 'Line payment', default_amount: 0, display_amount: 50, pay_to_account_id: 6, pay_from_account_id: 1, is_auto_generated: 1 });
  const computed = new Set([21, 22, 23]);

  it('says, where it is ticked, which two balances to lower and by how much', () => {
    expect(paymentAdvice({ ...minBill, completed: true }, accounts, null))
      .toBe('Update two balances: lower Account 1 by $61.00, and lower what Account 4 owes by $61.00.');
    expect(paymentAdvice({ ...lineBill, completed: true, pay_from_account_id: null }, accounts, 2))
      .toBe('Update two balances: lower Account 2 by $50.00, and lower what Account 6 owes by $50.00.');
    expect(paymentAdvice({ ...minBill, completed: true, display_amount: 0, amount_kept: false }, accounts, null))
      .toMatch(/^Update two balances by what you paid: lower Account 1, and lower what Account 4 owes\. The amount .* not kept\.$/);
    expect(paymentAdvice(minBill, accounts, null)).toBeNull();
    expect(paymentAdvice(makeChecklistBill({ id: 9, completed: true, pay_to_account_id: 2 }), accounts, null)).toBeNull();
  });

  it('a past month counts what was ticked, card and credit-line payments each under their own row', () => {
    const jan = makeThisMonth(JAN, {
      bills: [
        { ...minBill, completed: true }, { ...fullBill, completed: true }, { ...lineBill, completed: true },
        makeChecklistBill({ id: 24, default_amount: 70, completed: true }),
      ],
    });
    const s = summarize(jan, 'past', [1], accounts, null, { cardBills: computed });
    expect(s).toMatchObject({ kind: 'recorded', cardPayments: 661, creditLinePayments: 50, regularBills: 70, unkeptPayments: 0 });
  });

  it('a ticked payment that kept no figure is counted apart, not as $0.00, and only from a chosen account', () => {
    const unkept = { ...minBill, completed: true, display_amount: 0, amount_kept: false };
    const jan = makeThisMonth(JAN, {
      bills: [unkept, { ...fullBill, completed: true }, { ...unkept, id: 25, pay_from_account_id: 2 }],
    });
    expect(summarize(jan, 'past', [1], accounts, null, { cardBills: computed }))
      .toMatchObject({ cardPayments: 600, unkeptPayments: 1 });
    expect(summarize(jan, 'past', [2], accounts, null, { cardBills: computed }))
      .toMatchObject({ cardPayments: 0, unkeptPayments: 1 });
    // An open payment is no unkept one, whatever its flag says.
    expect(summarize(makeThisMonth(JAN, { bills: [{ ...unkept, completed: false }] }), 'past', [1], accounts, null,
      { cardBills: computed })).toMatchObject({ unkeptPayments: 0 });
  });

  it('in the current month the open line-of-credit payment is no credit card payment', () => {
    const month = makeThisMonth(TODAY, { bills: [{ ...minBill }, { ...lineBill }] });
    expect(summarize(month, 'current', [1], accounts, null, { cardBills: computed }))
      .toMatchObject({ cardPayments: 61, creditLinePayments: 50 });
  });
});

// The projection's rule for the account an item moves money in.
describe('the account an item moves money in', () => {
  const check2 = makeAccount({ id: 8, type: 'checking' });
  const closed = makeAccount({ id: 9, type: 'savings', is_active: 0 });
  it.each([
    ['the default account when it is active', [checking, savings, check2], 2, 2],
    ['not an inactive default: the lowest-id checking account', [savings, check2, closed, checking], 9, 1],
    ['not a default of 0, which is no reference', [savings, check2, checking], 0, 1],
    ['no default: the lowest-id checking account', [check2, savings, checking], null, 1],
    ['no checking account: the lowest-id account', [fullCard, savings], null, 2],
    ['no active account: none', [closed], 9, null],
  ] as const)('%s', (_, list, defaultId, fallback) => {
    expect(fallbackAccount(list, defaultId)).toBe(fallback);
  });

  it.each([
    ['its own account', 2, 2],
    ['a reference of 0 is unset: the fallback', 0, 1],
    ['no reference: the fallback', null, 1],
    ['a reference to an account that is gone stays (and moves nothing)', 99, 99],
  ] as const)('an item uses %s', (_, ref, account) => {
    expect(itemAccount(ref, 1)).toBe(account);
  });

  it('a card never pays a bill: the fallback does; a transfer\'s destination never falls back', () => {
    expect(billSourceAccount(3, accounts, 1)).toBe(1);
    expect(billSourceAccount(2, accounts, 1)).toBe(2);
    expect(transferAccounts({ from_account_id: null, to_account_id: 0 }, 1)).toEqual({ from: 1, to: null });
    expect(transferAccounts({ from_account_id: 3, to_account_id: 2 }, 1)).toEqual({ from: 3, to: 2 });
  });
});

describe('the summary against the forecast, to the cent', () => {
  // Checking earns nothing; savings earns 5 % a year.
  const month = makeThisMonth(TODAY, {
    income_streams: [makeChecklistIncome({ id: 1, amount: 2000, deposit_account_id: 1 })],
    bills: [
      // Charged as $12.3456 three times; each row reads $12.35.
      makeChecklistBill({ id: 1, default_amount: 12.35, display_amount: 12.35, pay_from_account_id: 1 }),
      makeChecklistBill({ id: 2, default_amount: 12.35, display_amount: 12.35, pay_from_account_id: 1 }),
      makeChecklistBill({ id: 3, default_amount: 12.35, display_amount: 12.35, pay_from_account_id: 1 }),
      // A card never pays a bill: the fallback account (checking) does.
      makeChecklistBill({ id: 4, default_amount: 100, pay_from_account_id: 3 }),
    ],
    one_time_transfers: [
      // Its paying account was deleted: the fallback account pays it.
      makeTransfer({ id: 1, label: 'Top up savings', amount: 500, from_account_id: null, to_account_id: 2 }),
    ],
  });
  // 1000 + 2000 − 3 × 12.3456 − 100 − 500 = 2362.9632 → 2362.96; savings (6000 + 500) × (1 + 0.05 / 12) = 6527.08.
  const projection = makeProjection({ [TODAY]: { account_balances: { 1: 2362.96, 2: 6527.08 } } });

  it.each([
    ['checking alone: no interest row, a cent of rounding', [1], { otherChanges: 0, rounding: 0.01, projectedClosing: 2362.96 }],
    ['savings alone: its interest', [2], { otherChanges: 27.08, rounding: 0, projectedClosing: 6527.08 }],
    ['both', [1, 2], { otherChanges: 27.08, rounding: 0.01, projectedClosing: 8890.04 }],
  ] as const)('%s', (_, chosen, expected) => {
    const s = summarize(month, 'current', chosen, accounts, projection);
    expect(s).toMatchObject(expected);
    expect(toCentsOf(rowsTotal(s))).toBe(toCentsOf(s.projectedClosing ?? NaN));
  });

  it('counts the transfer drawn from the fallback account and the bill the fallback pays for a card', () => {
    const s = summarize(month, 'current', [1], accounts, projection);
    expect(s.transfers).toEqual([{ id: 1, label: 'Top up savings', amount: 500, effect: -500 }]);
    expect(s.regularBills).toBeCloseTo(3 * 12.35 + 100, 9);
  });

  it('a month whose rows miss the closing by more than rounding shows it as a change', () => {
    const off = makeProjection({ [TODAY]: { account_balances: { 1: 2300 } } });
    expect(summarize(month, 'current', [1], accounts, off)).toMatchObject({ otherChanges: -62.95, rounding: 0 });
  });
});

describe('the summary accounts', () => {
  const card = makeAccount({ id: 9, type: 'credit_card' });
  const other = makeAccount({ id: 8, type: 'other' });
  const loc = makeAccount({ id: 7, type: 'line_of_credit' });
  const check2 = makeAccount({ id: 6, type: 'checking' });

  it.each([
    ['the first checking account by default', null, [card, other, check2, checking], [6]],
    ['else the first cash account (a line of credit is debt, not cash)', null, [card, loc, other], [8]],
    ['a stored line of credit is no longer counted', '["7","6"]', [card, loc, check2], [6]],
    ['nothing without such an account', null, [card], []],
    ['the stored ids that can still be chosen', '["8","9","99","6"]', [card, other, check2], [8, 6]],
    ['the default when none of them can', '["9"]', [card, other], [8]],
    ['the default when the text is not a list', '{"a":1}', [other], [8]],
  ] as const)('are %s', (_, stored, list, ids) => {
    expect(readSummaryAccounts(stored, list)).toEqual(ids);
  });

  it('keep the last chosen account when it is unticked', () => {
    expect(toggleSummaryAccount([1], 1)).toEqual([1]);
    expect(toggleSummaryAccount([1, 2], 1)).toEqual([2]);
    expect(toggleSummaryAccount([2], 1)).toEqual([2, 1]);
  });
});
