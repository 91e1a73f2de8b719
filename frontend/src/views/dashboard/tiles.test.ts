import { describe, expect, it, vi } from 'vitest';
import type { StatementWindow } from '../../answers';
import { groupSchedules } from '../../cards/schedule';
import { shortMonthNames } from '../../format/months';
import { makeAccount, makeBill, makeProjectionMonth, makeScheduleEntry } from '../../testing/rows';
import {
  defaultStatusAccounts, projectedPayoff, freshnessLabel, initialBalanceText, isStale,
  paidThisMonth, quickUpdateTotal, readIdList, tileAccounts, tileBalance, tileStatus,
} from './tiles';
import { actualBalance } from './table';

// Noon of 15 March 2027, local time.
const today = new Date(2027, 2, 15, 12);
// Payoff months in the page's own words, whatever the system's locale.
const local = (y: number, m: number) => `${shortMonthNames[m - 1]} ${y}`;

describe('freshness', () => {
  it.each([
    ['2027-03-15', 'Tended to today', false],
    ['2027-03-15 08:30:00', 'Tended to today', false],
    ['2027-03-14', 'Tended to yesterday', false],
    ['2027-03-12', 'Tended to 3 days ago', false],
    ['2027-03-11', 'Needs attention — 4 days ago', true],
    ['2026-03-15', 'Needs attention — 365 days ago', true],
    ['2027-03-20', 'Tended to today', false], // ahead of the clock
    [null, 'never updated', true],
    ['', 'never updated', true],
    ['15/03/2027', 'never updated', true],
    ['2027-02-30', 'never updated', true],
  ])('%j: %s', (date, label, stale) => {
    expect([freshnessLabel(date, today), isStale(date, today)]).toEqual([label, stale]);
  });

  it('counts days across a daylight-saving change as whole days', () => {
    // 8 March 2027 to 15 March 2027 spans the US spring change.
    expect(freshnessLabel('2027-03-08', today)).toBe('Needs attention — 7 days ago');
  });
});

// The freshness line read near midnight in Los Angeles and in Kiritimati:
// the back end stamps a balance with the local date of the moment it is
// saved, and the line read at the same moment says today; a day later,
// yesterday. The UTC date of that moment is a day off each way.
describe('freshness near midnight, in two time zones', () => {
  const localDateIn = (zone: string, at: Date) =>
    new Intl.DateTimeFormat('en-CA', { timeZone: zone, year: 'numeric', month: '2-digit', day: '2-digit' }).format(at);
  const DAY = 86_400_000;
  it.each([
    ['America/Los_Angeles', '2027-04-01T05:30:00Z', '2027-03-31'], // 22:30 on 31 March
    ['America/Los_Angeles', '2027-04-01T06:59:00Z', '2027-03-31'], // 23:59
    ['America/Los_Angeles', '2027-03-31T07:30:00Z', '2027-03-31'], // 00:30
    ['Pacific/Kiritimati', '2027-03-31T10:30:00Z', '2027-04-01'], // 00:30 on 1 April
    ['Pacific/Kiritimati', '2027-03-31T09:59:00Z', '2027-03-31'], // 23:59 on 31 March
  ])('%s at %s', (zone, instant, stamped) => {
    const saved = process.env.TZ;
    process.env.TZ = zone;
    try {
      const at = new Date(instant);
      expect(localDateIn(zone, at)).toBe(stamped);
      expect(freshnessLabel(stamped, at)).toBe('Tended to today');
      expect(freshnessLabel(stamped, new Date(at.getTime() + DAY))).toBe('Tended to yesterday');
      expect(freshnessLabel(localDateIn(zone, new Date(at.getTime() - DAY)), at)).toBe('Tended to yesterday');
    } finally {
      process.env.TZ = saved;
    }
  });
});

// The tile's estimate without a projection: today's balance at the payment
// bill's own payment, through the one payoff rule.
function estimated(balance: number, rate: number | null, payment: number | null, from: Date) {
  const card = makeAccount({ id: 7, type: 'credit_card', current_balance: balance, interest_rate: rate });
  return projectedPayoff(card, [makeBill({ id: 70, pay_to_account_id: 7, display_amount: payment })], null, from)?.month ?? null;
}

describe('the tile\'s payoff estimate', () => {
  it.each([
    ['no interest: 1,000 at 250 is paid in 4 months', 1000, 0, 250, local(2027, 7)],
    ['a negative balance is read as owed', -1000, null, 250, local(2027, 7)],
    ['one payment that covers it all: next month', 100, 0.2, 500, local(2027, 4)],
    ['with interest it takes longer', 1000, 0.24, 250, local(2027, 8)],
    ['a payment not above the monthly interest never pays off', 10000, 0.24, 200, null],
    ['no payment', 500, 0.1, null, null],
    ['a payment of 0', 500, 0.1, 0, null],
    ['just under 600 months still counts', 599, 0, 1, local(2077, 2)],
    ['600 months, the horizon\'s last month, counts', 600, 0, 1, local(2077, 3)],
    ['beyond 600 months is none', 600.01, 0, 1, null],
    ['a remainder under half a cent is paid off, as the projection reads it', 100.004, 0, 50, local(2027, 5)],
  ])('%s', (_, balance, rate, payment, expected) => {
    expect(estimated(balance, rate, payment, today)).toBe(expected);
  });

  it('names the month in the page\'s words under a system set to German', () => {
    const toLocale = Date.prototype.toLocaleDateString;
    const german = vi.spyOn(Date.prototype, 'toLocaleDateString').mockImplementation(function (this: Date, locales, options) {
      return toLocale.call(this, locales ?? 'de-DE', options);
    });
    try {
      expect(estimated(1000, 0, 100, today)).toBe('Jan 2028');
      expect(estimated(1200, 0, 100, today)).toBe('Mar 2028');
    } finally {
      german.mockRestore();
    }
  });
});

describe('tileStatus', () => {
  const checking = makeAccount({ id: 1, type: 'checking', balance_updated_at: '2027-03-10' });
  const pif = makeAccount({ id: 2, type: 'credit_card', cc_payment_type: 'full', current_balance: 900 });
  const minimum = makeAccount({ id: 3, type: 'credit_card', cc_payment_type: 'minimum', current_balance: 1000, interest_rate: 0 });
  const lost = makeAccount({ id: 4, type: 'credit_card', cc_payment_type: 'fixed', current_balance: 10000, interest_rate: 0.3, balance_updated_at: '2027-03-14' });
  const bare = makeAccount({ id: 5, type: 'credit_card' });
  const bills = [
    makeBill({ id: 20, pay_to_account_id: 2, is_payment_bill: true }),
    makeBill({ id: 31, pay_to_account_id: 3, display_amount: 999 }), // pays the card, but not its payment bill
    makeBill({ id: 30, pay_to_account_id: 3, display_amount: 250, is_payment_bill: true }),
    makeBill({ id: 40, pay_to_account_id: 4, display_amount: 50, is_payment_bill: true }),
  ];
  const none = new Map();

  it.each([
    ['a card with nothing paying it', bare, none, { kind: 'setup', text: 'No payment scheduled →' }],
    ['a pay-in-full card that owes will be paid, not is', pif, none, { kind: 'pays-in-full', text: 'Will be paid in full' }],
    ['a pay-in-full card that owes nothing is paid', { ...pif, current_balance: 0 }, none, { kind: 'paid-in-full', text: 'Paid in full ✓' }],
    ['a pay-in-full card owing less than a cent is paid', { ...pif, current_balance: 0.004 }, none, { kind: 'paid-in-full', text: 'Paid in full ✓' }],
    // 1,000 at the 250 of its payment bill and the 999 of the other bill into it.
    ['without a projection: an estimate at what every bill into it pays, said to be one', minimum, none,
      { kind: 'payoff', text: `Paid off ~${local(2027, 4)} (estimate)`, title: "No projection is shown: an estimate from today's balance at the card's payment." }],
    ['a card whose payment never pays it off falls back to freshness', lost, none,
      { kind: 'freshness', text: 'Tended to yesterday', stale: false }],
    ['an account without a bill', checking, none, { kind: 'freshness', text: 'Needs attention — 5 days ago', stale: true }],
  ])('%s', (_, account, schedules, expected) => {
    expect(tileStatus(account, bills, schedules, '2027-03-01', today)).toEqual(expected);
  });

  it('a schedule entry governing this month wins over the card\'s rule', () => {
    const schedules = groupSchedules([
      makeScheduleEntry({ id: 1, bill_id: 20, effective_month: '2027-01-01', amount: 400, source: 'prune' }),
      makeScheduleEntry({ id: 2, bill_id: 30, effective_month: '2027-04-01', amount: 99 }), // not yet
    ]);
    expect(tileStatus(pif, bills, schedules, '2027-03-01', today)).toEqual({
      kind: 'schedule',
      tone: 'prune',
      chip: 'Prune plan',
      amount: '$400.00/mo',
      title: "A schedule entry starting 2027-01 is setting this payment, not the card's usual rule. It keeps applying until a later entry replaces it.",
    });
    expect(tileStatus(minimum, bills, schedules, '2027-03-01', today).kind).toBe('payoff');
  });

  it('a one-month override reads as that month only', () => {
    const schedules = groupSchedules([
      makeScheduleEntry({ id: 1, bill_id: 20, effective_month: '2027-03-01', amount: 75, source: 'user', one_month: 1 }),
    ]);
    expect(tileStatus(pif, bills, schedules, '2027-03-01', today)).toMatchObject({
      kind: 'schedule',
      amount: '$75.00 this month',
      title: "This payment is set for 2027-03 only, not by the card's usual rule. Other months are unaffected.",
    });
  });
});

describe('a payment ticked off this month', () => {
  const pif = makeAccount({ id: 2, type: 'credit_card', cc_payment_type: 'full', current_balance: 600 });
  const bills = [makeBill({ id: 20, pay_to_account_id: 2, parent_account_id: 2, is_payment_bill: true })];
  const window = (over: Partial<StatementWindow>): StatementWindow =>
    ({ bill_id: 20, paid_this_month: true, m1_amount: 600, m2_amount: null, ...over });

  it.each([
    ['ticked, with what it kept', [window({})], 'Paid when ticked · $600.00 paid this month'],
    ['ticked, and a zero kept', [window({ m1_amount: 0 })], 'Paid when ticked · $0.00 paid this month'],
    ['ticked with no figure to name', [window({ m1_amount: null })], null],
    ['open, with a statement amount', [window({ paid_this_month: false, m1_amount: 450 })], null],
    ['another bill ticked', [window({ bill_id: 21 })], null],
    ['a card without a payment bill, and a failed read', [window({ bill_id: null }), null], null],
  ])('%s', (_name, windows, line) => {
    // A statement amount for the month stands beside it: the tick's figure is what the tile names.
    const schedules = groupSchedules([makeScheduleEntry({ id: 1, bill_id: 20, effective_month: '2027-03-01', amount: 450, source: 'statement', one_month: 1 })]);
    const status = tileStatus(pif, bills, schedules, '2027-03-01', new Date(2027, 2, 10), null, paidThisMonth(windows));
    if (line === null) {
      expect(status).toMatchObject({ kind: 'schedule', tone: 'statement', amount: '$450.00 this month' });
    } else {
      expect(status.kind === 'schedule' && `${status.chip} · ${status.amount}`).toBe(line);
    }
  });
});

describe('payoff month from the projection', () => {
  const card = makeAccount({ id: 3, type: 'credit_card', cc_payment_type: 'minimum', current_balance: 1000, interest_rate: 0.24 });
  const bill = makeBill({ id: 30, pay_to_account_id: 3, display_amount: 100, is_payment_bill: true });
  // Closing balances of the card (negative while owing) and the bill's payment, month by month from March 2027.
  const projectionOf = (balances: (number | null)[], payments: number[] = []) => ({
    months: Object.fromEntries(balances.map((b, i) => {
      const month = `2027-${String(3 + i).padStart(2, '0')}-01`;
      return [month, makeProjectionMonth(month, { account_balances: { 3: b }, bills_applied: { 30: payments[i] ?? 100 } })];
    })),
  });

  it.each([
    ['the first month that owes nothing, as the chart marks it', [-600, -200, 0, 0], { estimate: false, month: local(2027, 5) }],
    ['a remainder under half a cent is paid off', [-600, -0.004, 0], { estimate: false, month: local(2027, 4) }],
    ['paid off this month', [0, 0], { estimate: false, month: local(2027, 3) }],
    ['a gap in the answer is skipped', [-500, null, 0], { estimate: false, month: local(2027, 5) }],
    ['still owed at the end: estimated from the last month at its payment', [-900, -800, -300], { estimate: true, month: local(2027, 7) }],
  ] as const)('%s', (_, balances, expected) => {
    expect(projectedPayoff(card, [bill], projectionOf([...balances], [100, 100, 300]), today)).toEqual(expected);
  });

  it('nothing owed today or in the projection tells no payoff', () => {
    expect(projectedPayoff({ ...card, current_balance: 0 }, [bill], projectionOf([0, 0]), today)).toBeNull();
  });

  it('a payment that never catches up beyond the projection tells none', () => {
    expect(projectedPayoff(card, [bill], projectionOf([-900, -950], [10, 10]), today)).toBeNull();
  });

  it('the tile shows the projection\'s month, not an estimate from the bill', () => {
    // At $100 a month at 24 % the estimate would be much later than the projection's March → May.
    expect(tileStatus(card, [bill], new Map(), '2027-03-01', today, projectionOf([-600, -200, 0]))).toEqual({
      kind: 'payoff', text: `Paid off ${local(2027, 5)}`,
    });
  });
});

describe('tiles', () => {
  const accounts = [
    makeAccount({ id: 1, type: 'credit_card' }), makeAccount({ id: 2, type: 'savings' }), makeAccount({ id: 3, type: 'other' }),
    makeAccount({ id: 4, type: 'checking' }), makeAccount({ id: 5, type: 'line_of_credit' }), makeAccount({ id: 6, type: 'investment' }),
  ];
  it('by default every checking and card account', () => {
    expect(defaultStatusAccounts(accounts)).toEqual(['1', '4']);
  });
  it('chosen accounts by group; other-type accounts never get a tile', () => {
    expect(tileAccounts(['1', '2', '3', '4', '5', '6'], accounts).map((a) => a.id)).toEqual([4, 2, 6, 1, 5]);
  });
  it.each([
    [null, null], ['nope', null], ['{}', null], ['["1",2]', ['1', '2']],
  ])('stored list %j', (text, expected) => {
    expect(readIdList(text)).toEqual(expected);
  });
});

describe('the quick update', () => {
  it.each([
    ['an overdrawn checking account keeps its minus', 'checking', -200, '-200', -200],
    ['savings', 'savings', 1500, '1500', 1500],
    ['investment with cents', 'investment', 38120.44, '38120.44', 38120.44],
    ['other', 'other', -5.5, '-5.5', -5.5],
    ['a card: what is owed', 'credit_card', 1240.18, '1240.18', 1240.18],
    ['a line of credit: what is owed', 'line_of_credit', 12000, '12000', 12000],
    ['a card stored negative: owed, as the forecast counts it', 'credit_card', -50, '50', 50],
  ] as const)('pre-fills %s', (_, type, balance, text, tile) => {
    const account = makeAccount({ id: 1, type, current_balance: balance });
    expect([initialBalanceText(account), tileBalance(account)]).toEqual([text, tile]);
    // The table's actual row reads the balance as the forecast opens it.
    expect(actualBalance(account)).toBe(type === 'credit_card' || type === 'line_of_credit' ? -tile : balance);
  });

  it.each([
    ['no pending charges', '1240.18', [], 1240.18],
    ['pending charges add up without binary noise', '1240.18', ['45.1', '0.2'], 1285.48],
    ['texts that do not read as numbers count 0', '100', ['', 'abc', '-'], 100],
    ['a negative entry', '-200', [], -200],
  ])('total: %s', (_, entered, amounts, total) => {
    expect(quickUpdateTotal(entered, amounts.map((amount) => ({ description: '', amount })))).toBe(total);
  });
});
