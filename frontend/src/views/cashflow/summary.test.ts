import { describe, expect, it } from 'vitest';
import { makeChecklistBill, makeChecklistIncome, makeOneTimeExpense, makeOneTimeIncome, makeThisMonth, makeTransfer } from '../../testing/checklist';
import { accounts, checking, TODAY } from '../../testing/cashflowAccounts';
import { makeAccount, makeProjection } from '../../testing/rows';
import { buildSections } from './sections';
import { readSummaryAccounts, summarize as summarizeWith, toggleSummaryAccount } from './summary';

// The forecast answers the checking account (1) as these accounts' fallback.
const summarize = (...[data, cls, chosen, list, projection, context = {}]: Parameters<typeof summarizeWith>) =>
  summarizeWith(data, cls, chosen, list, projection, { fallback: 1, ...context });

const toCentsOf = (v: number) => Math.round(v * 100);
// The rows shown, signed, from the starting balance: they must reach the closing.
// (The rounding note makes up the fractions of a cent the rounded rows leave.)
const rowsTotal = (s: ReturnType<typeof summarize>) => (s.startingBalance ?? 0) + s.regularIncome + s.oneTimeIncome
  - s.regularBills - s.cardPayments - s.creditLinePayments - s.oneTimeExpenses + s.transfers.reduce((a, t) => a + t.effect, 0) + s.otherChanges
  + s.rounding;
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
    const viaSavings = summarize(spread, 'current', [2], accounts, projection, { fallback: 2 });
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

  it('counts the payment that clears a card in its payoff month', () => {
    const payoff = makeThisMonth('2027-04-01', {
      bills: [makeChecklistBill({ id: 10, default_amount: 0, display_amount: 15, pay_to_account_id: 4 })],
    });
    expect(summarize(payoff, 'next', [1], accounts, null).regularBills).toBe(15);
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

  // Checking holds seven amounts (the start, the pay, four bills, the
  // transfer): each may leave half a cent, so up to four cents either way are
  // rounding, and a fifth is a change of its own.
  it.each([
    [2362.99, { otherChanges: 0, rounding: 0.04 }],
    [2363.0, { otherChanges: 0.05, rounding: 0 }],
    [2362.91, { otherChanges: 0, rounding: -0.04 }],
    [2362.9, { otherChanges: -0.05, rounding: 0 }],
  ] as const)('checking closing at %d: %j', (closing, expected) => {
    const s = summarize(month, 'current', [1], accounts, makeProjection({ [TODAY]: { account_balances: { 1: closing } } }));
    expect(s).toMatchObject(expected);
    expect(toCentsOf(rowsTotal(s))).toBe(toCentsOf(closing));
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
