import { describe, expect, it } from 'vitest';
import type { Account, Bill, StrategyPlan } from '../../answers';
import { addMonths, monthKeyOf, type YearMonth } from '../../format/months';
import { makeAccount, makeBill, makeProjection, makeScheduleEntry } from '../../testing/rows';
import {
  attackReason, blankBudgetNote, changesNothing, clearLines, entriesClearRemoves, combinedMinimum, fastestOrder, figuresOf, firstChangeMonth, leftOutCards,
  NO_ORDER_FINISHES, NO_ORDER_PREVIEWED, offBudgetLines, recommendationOf,
  ordersToTry, projectedDebtFreeMonth, setupFromStored, storedPlanOf, formatApr, initialSetup, monthsFrom,
  paceMonth, permutations, planWithProjectedPayoffs, pruneCandidates, readBudget, strategyRequest, withMinimums, type PruneCandidate,
} from './prune';

const now: YearMonth = { year: 2027, month: 3 };
const ahead = (months: number) => monthKeyOf(addMonths(now, months));

// A candidate card: balance owed, annual rate, the back end's monthly minimum.
let nextId = 1;
function card(balance: number, rate: number | null, payment: number, name?: string): PruneCandidate {
  const id = nextId++;
  return {
    ...makeAccount({ id, name: name ?? `Card ${id}`, type: 'credit_card', cc_payment_type: 'minimum', current_balance: balance, interest_rate: rate }),
    minPayment: payment,
  };
}

// The pace without a projection: the card's balance at its payment bill's
// own payment, through the one payoff rule.
function atPace(balance: number, rate: number | null, payment: number | null, from: YearMonth) {
  const c = card(balance, rate, 0, 'Pace');
  const bill = makeBill({ id: 901, pay_to_account_id: c.id, is_payment_bill: true, display_amount: payment });
  return paceMonth(c, [bill], null, from).month;
}

describe('the pace at a card\'s own payment', () => {
  it.each([
    ['payment only covers the interest', 1000, 0.24, 20, null],
    ['payment below the interest', 1000, 0.24, 10, null],
    ['no payment', 500, 0.2, 0, null],
    ['negative payment', 500, 0.2, -5, null],
    ['missing payment', 500, 0.2, null, null],
    ['nothing owed', 0, 0.2, 50, null],
    ['paid by the first payment', 100, 0.2, 150, 1],
    ['no rate, ten even payments', 1000, null, 100, 10],
    ['into next year', 2900, 0, 1000, 3],
    ['the last month of the horizon', 600, 0, 1, 600],
    ['beyond the horizon', 601, 0, 1, null],
  ] as const)('%s', (_, balance, rate, payment, months) => {
    const got = atPace(balance, rate, payment, now);
    expect(got).toBe(months === null ? null : ahead(months));
    if (got !== null) expect(monthsFrom(now, got)).toBe(months);
  });

  it('compounds the monthly interest before each payment', () => {
    // 1,000 at 12 %/yr paying 340: 670, 336.70, 0.07, then paid.
    expect(atPace(1000, 0.12, 340, now)).toBe(ahead(4));
    expect(atPace(1000, 0.12, 341, now)).toBe(ahead(3));
  });
});

describe('permutations', () => {
  it('lists every ordering, each element in turn first', () => {
    expect(permutations(['a', 'b', 'c']).map((p) => p.join(''))).toEqual(['abc', 'acb', 'bac', 'bca', 'cab', 'cba']);
    expect(permutations([1])).toEqual([[1]]);
    expect(permutations([])).toEqual([[]]);
    expect(permutations([1, 2, 3, 4, 5])).toHaveLength(120);
  });
});

// A plan answer of the back end with just the figures these rules read.
function planned(debtFree: string | null, cards: { id: number; min: number | null }[] = [], budget: number | null = null): StrategyPlan {
  return {
    attack_order: cards.map((c) => ({ acct_id: c.id, name: `Card ${c.id}`, balance: 100, min_payment: c.min, apr: 0.2, payoff_month: null })),
    debt_free_month: debtFree, total_interest: 0, monthly_budget: budget, schedule_entries: [],
  };
}

describe('the recommendation from the back end\'s previews', () => {
  it.each([
    ['the earliest debt-free month wins', [['2029-01-01', [1, 2]], ['2028-06-01', [2, 1]]], [2, 1]],
    ['a tie keeps the first order tried', [['2028-06-01', [1, 2]], ['2028-06-01', [2, 1]]], [1, 2]],
    ['an order that never finishes, or whose preview failed, never wins', [[null, [1, 2]], ['2030-01-01', [2, 1]], ['failed', [1, 2]]], [2, 1]],
    ['none finishes: none', [[null, [1, 2]], [null, [2, 1]]], null],
    ['nothing tried: none', [], null],
  ] as const)('%s', (_, tried, expected) => {
    expect(fastestOrder(tried.map(([month, order]) => ({
      order, plan: month === 'failed' ? null : planned(month),
    })))).toEqual(expected);
  });

  it('when the previews end with no order finishing, the order as set stays, with why', () => {
    expect(recommendationOf([{ order: [1, 2], plan: planned('2029-01-01') }], [2, 1])).toEqual({ order: [1, 2], none: null });
    expect(recommendationOf([{ order: [1, 2], plan: planned(null) }, { order: [2, 1], plan: null }], [2, 1]))
      .toEqual({ order: [2, 1], none: NO_ORDER_FINISHES });
    expect(recommendationOf([{ order: [1, 2], plan: null }], [2, 1])).toEqual({ order: [2, 1], none: NO_ORDER_PREVIEWED });
  });
});

describe('the orders weighed', () => {
  const ids = (cards: readonly PruneCandidate[]) => cards.map((c) => c.id);
  // Cards listed largest balance first, as the view lists them.
  const listed = (n: number) => Array.from({ length: n }, (_, i) => card(5000 - i * 700, 0.12 + ((i * 7) % 5) / 100, 40 + i * 13));

  it.each([1, 2, 3, 4])('%i cards: every ordering, in list order', (n) => {
    const cards = listed(n);
    const orders = ordersToTry(cards);
    expect(orders).toEqual(permutations(ids(cards)));
    expect(orders).toHaveLength([1, 1, 2, 6, 24][n]);
    expect(new Set(orders.map((o) => o.join()))).toHaveProperty('size', orders.length);
  });

  it.each([5, 6, 8])('%i cards: the usual orders, each once, the highest rate first among them', (n) => {
    const cards = listed(n);
    const sortedIds = (key: (c: PruneCandidate) => number) => ids(cards.slice().sort((a, b) => key(a) - key(b)));
    const orders = ordersToTry(cards);
    expect(orders.length).toBeLessThanOrEqual(4);
    expect(orders[0]).toEqual(ids(cards));
    expect(orders).toContainEqual(sortedIds((c) => c.current_balance));
    expect(orders).toContainEqual(sortedIds((c) => -(c.interest_rate ?? 0)));
    expect(orders).toContainEqual(sortedIds((c) => c.current_balance / (c.minPayment ?? 1)));
    expect(new Set(orders.map((o) => o.join()))).toHaveProperty('size', orders.length);
  });

  it('orders that coincide are weighed once', () => {
    // Five cards: one more than are weighed in every order.
    const many = Array.from({ length: 5 }, (_, i) => card(1000 - i * 100, 0.1 + i * 0.01, 50));
    const all = ids(many);
    // As listed (largest balance first), smallest balance first (which is
    // also the highest rate first here) and the best ratio first (the same).
    expect(ordersToTry(many)).toEqual([all, all.slice().reverse()]);
  });
});

describe('pruneCandidates', () => {
  const cardAccount = (over: Partial<Account> & Pick<Account, 'id'>) =>
    makeAccount({ type: 'credit_card', cc_payment_type: 'minimum', current_balance: 1000, ...over });
  // A bill the back end's list marks as its card's payment bill.
  const payBill = (over: Partial<Bill> & Pick<Bill, 'id' | 'pay_to_account_id'>) =>
    makeBill({ default_amount: 50, is_payment_bill: true, ...over });

  it('keeps active cards not paid in full that owe something and have a payment bill, largest balance first', () => {
    const accounts = [
      cardAccount({ id: 1, current_balance: 500 }),
      cardAccount({ id: 2, current_balance: 2500, cc_payment_type: 'fixed' }),
      cardAccount({ id: 3, cc_payment_type: 'full' }),
      cardAccount({ id: 4, is_active: 0 }),
      cardAccount({ id: 5, current_balance: 0 }),
      cardAccount({ id: 6 }), // its payment bill is automatic
      cardAccount({ id: 7 }), // its payment bill is inactive
      cardAccount({ id: 8 }), // no bill at all
      makeAccount({ id: 9, type: 'line_of_credit', current_balance: 4000 }),
      cardAccount({ id: 10, current_balance: 900 }),
      cardAccount({ id: 11, current_balance: 700 }), // a bill into it, not its payment bill
    ];
    const bills = [
      payBill({ id: 11, pay_to_account_id: 1 }),
      payBill({ id: 12, pay_to_account_id: 2 }),
      payBill({ id: 13, pay_to_account_id: 3 }),
      payBill({ id: 14, pay_to_account_id: 4 }),
      payBill({ id: 15, pay_to_account_id: 5 }),
      payBill({ id: 16, pay_to_account_id: 6, is_auto_generated: 1 }),
      payBill({ id: 17, pay_to_account_id: 7, is_active: 0 }),
      payBill({ id: 19, pay_to_account_id: 9 }),
      payBill({ id: 20, pay_to_account_id: 10 }),
      payBill({ id: 21, pay_to_account_id: 11, is_payment_bill: false, default_amount: 900 }),
    ];
    expect(pruneCandidates(accounts, bills).map((c) => c.id)).toEqual([2, 10, 1]);
  });

  it('lists every active card it leaves out, with the reason', () => {
    const accounts = [
      cardAccount({ id: 1, name: 'Paid', cc_payment_type: 'full' }),
      cardAccount({ id: 2, name: 'No mode', cc_payment_type: null as unknown as undefined }),
      cardAccount({ id: 3, name: 'Clear', current_balance: 0 }),
      cardAccount({ id: 4, name: 'Billless' }),
      cardAccount({ id: 5, name: 'Closed', is_active: 0, cc_payment_type: 'full' }),
      cardAccount({ id: 6, name: 'Planned' }),
      makeAccount({ id: 7, type: 'checking' }),
    ];
    const bills = [payBill({ id: 60, pay_to_account_id: 6 }), payBill({ id: 61, pay_to_account_id: 4, sandbox_session_id: 3 })];
    expect(leftOutCards(accounts, bills).map(({ card: c, reason }) => [c.name, reason])).toEqual([
      ['Paid', 'paid in full each month — nothing to pay down'],
      ['No mode', 'paid in full each month — nothing to pay down'],
      ['Clear', 'owes nothing'],
      ['Billless', 'no active payment bill — add a bill paying into it on the Bills page'],
    ]);
    expect(pruneCandidates(accounts, bills).map((c) => c.id)).toEqual([6]);
  });
});

describe('what the page says of a plan', () => {
  it('the Clear question names every payment it removes, then the plan\'s settings', () => {
    const bills = [{ id: 5, label: 'Visa payment' }, { id: 6, label: 'Amex payment' }];
    const entries = [
      makeScheduleEntry({ id: 1, bill_id: 5, effective_month: '2027-06-01', amount: 400, source: 'prune' }),
      makeScheduleEntry({ id: 2, bill_id: 6, effective_month: '2027-03-01', amount: 80, source: 'prune' }),
      makeScheduleEntry({ id: 3, bill_id: 5, effective_month: '2027-03-01', amount: 300, source: 'prune' }),
      makeScheduleEntry({ id: 4, bill_id: 5, effective_month: '2027-04-01', amount: 350, source: 'prune', one_month: 1 }),
      makeScheduleEntry({ id: 5, bill_id: 9, effective_month: '2027-03-01', amount: 20, source: 'prune' }),
    ];
    expect(clearLines(entries, bills)).toEqual([
      '$300.00 on Visa payment from March 2027',
      '$80.00 on Amex payment from March 2027',
      '$20.00 on a bill from March 2027',
      '$350.00 on Visa payment for April 2027 only',
      '$400.00 on Visa payment from June 2027',
      'the applied plan\'s order and budget',
    ]);
  });

  it('in a later month the Clear question names the earlier plan payment still running, once, and no past month', () => {
    const bills = [{ id: 5, label: 'Visa payment' }, { id: 6, label: 'Amex payment' }, { id: 7, label: 'Store payment' }];
    const entries = [
      makeScheduleEntry({ id: 1, bill_id: 5, effective_month: '2027-01-01', amount: 255.1, source: 'user' }),
      makeScheduleEntry({ id: 2, bill_id: 5, effective_month: '2027-03-01', amount: 500, source: 'prune' }),
      makeScheduleEntry({ id: 3, bill_id: 5, effective_month: '2027-02-01', amount: 90, source: 'prune', one_month: 1 }),
      // Amex: the person's change from April ends the plan's March payment.
      makeScheduleEntry({ id: 4, bill_id: 6, effective_month: '2027-03-01', amount: 80, source: 'prune' }),
      makeScheduleEntry({ id: 5, bill_id: 6, effective_month: '2027-04-01', amount: 70, source: 'user' }),
      makeScheduleEntry({ id: 6, bill_id: 6, effective_month: '2027-06-01', amount: 120, source: 'prune' }),
      // Store: the plan's own payment from May stands at the month itself; a what-if row is no one's forecast.
      makeScheduleEntry({ id: 7, bill_id: 7, effective_month: '2027-03-01', amount: 40, source: 'prune' }),
      makeScheduleEntry({ id: 8, bill_id: 7, effective_month: '2027-05-01', amount: 60, source: 'prune' }),
      makeScheduleEntry({ id: 9, bill_id: 7, effective_month: '2027-05-01', amount: 1, source: 'prune', sandbox_session_id: 2 }),
    ];
    expect(clearLines(entriesClearRemoves(entries, '2027-05-01'), bills)).toEqual([
      '$500.00 on Visa payment from May 2027',
      '$60.00 on Store payment from May 2027',
      '$120.00 on Amex payment from June 2027',
      'the applied plan\'s order and budget',
    ]);
  });

  // The plan's March payment and one later row before the May clear: only a
  // base row of the live forecast decides what governs May.
  it.each([
    ['the person\'s one-month row', { amount: 90, source: 'user', one_month: 1 }, ['$500.00 on Visa payment from May 2027']],
    ['a what-if row', { amount: 90, source: 'user', sandbox_session_id: 2 }, ['$500.00 on Visa payment from May 2027']],
    ['the plan\'s own terminator', { amount: 0, source: 'prune', is_terminator: 1 }, []],
  ] as const)('the Clear question with %s as the latest row', (_, latest, named) => {
    const bills = [{ id: 5, label: 'Visa payment' }];
    const entries = [
      makeScheduleEntry({ id: 1, bill_id: 5, effective_month: '2027-03-01', amount: 500, source: 'prune' }),
      makeScheduleEntry({ id: 2, bill_id: 5, effective_month: '2027-04-01', ...latest }),
    ];
    expect(clearLines(entriesClearRemoves(entries, '2027-05-01'), bills)).toEqual([...named, 'the applied plan\'s order and budget']);
  });

  it.each([
    ['none', [], []],
    ['a few months, with why', [{ acct_id: 1, name: 'Visa', reason: 'set_by_you', months: ['2027-03-01'] }],
      ['Visa is not paid its share in March 2027: you set the payment for that month yourself.']],
    ['many months are counted past the first few',
      [{ acct_id: 2, name: 'Store', reason: 'not_due', months: ['2027-04-01', '2027-05-01', '2027-07-01', '2027-08-01', '2027-10-01', '2027-11-01'] }],
      ['Store is not paid its share in April 2027, May 2027, July 2027, August 2027 and 2 more months: its payment bill does not fall due then.']],
    ['one more month', [{ acct_id: 2, name: 'Store', reason: 'not_started', months: ['2027-03-01', '2027-04-01', '2027-05-01', '2027-06-01', '2027-07-01'] }],
      ['Store is not paid its share in March 2027, April 2027, May 2027, June 2027 and 1 more month: its payment bill has not started yet.']],
  ] as const)('months a card is not paid its share: %s', (_, offBudget, lines) => {
    expect(offBudgetLines({ off_budget: offBudget.map((g) => ({ ...g, months: [...g.months] })) })).toEqual(lines);
  });
});

describe('the recommendation\'s reasons', () => {
  const small = card(300, 0.1, 40, 'Small');
  const dear = card(2000, 0.29, 60, 'Dear');
  const plain = card(1500, 0.15, 250, 'Plain');
  const all = [dear, plain, small];
  it.each([
    ['smallest balance first', small, 0, 3, 'smallest balance — clears fastest, freeing payment for the next card'],
    ['highest rate first, not the smallest', dear, 0, 3, 'highest APR — costs the most per month, eliminate first'],
    ['neither smallest nor dearest first', plain, 0, 3, 'best balance-to-payment ratio — paid off soonest relative to its cost'],
    ['last', dear, 2, 3, 'attacked last — will receive the full cascaded budget'],
    ['in between', plain, 1, 3, 'attacked after previous card clears'],
  ] as const)('%s', (_, c, position, count, reason) => {
    expect(attackReason(c, position, count, all)).toBe(reason);
  });

  it('a first card that is neither smallest, dearest nor best by ratio is not said to be', () => {
    const odd = card(1600, 0.2, 50, 'Odd'); // ratio 32, worse than Plain's 6
    expect(attackReason(odd, 0, 3, [odd, plain, card(1700, 0.25, 400)])).toBe('first in the order that gets you debt-free soonest');
  });

  // Equal figures do not set a card apart: the reason says it is tied.
  it.each([
    ['equal smallest balances', card(300, 0.1, 40, 'Twin'), 'smallest balance, tied with Twin — first of the cards that clear fastest'],
    ['equal highest rates', card(2500, 0.29, 60, 'Twin'), 'highest APR, tied with Twin — no card costs more per dollar owed'],
  ] as const)('%s', (_, twin, reason) => {
    const first = twin.current_balance === 300 ? small : dear;
    expect(attackReason(first, 0, 4, [...all, twin])).toBe(reason);
  });

  it('equal best ratios are tied', () => {
    const twin = card(3000, 0.1, 500, 'Twin'); // ratio 6, as Plain's
    expect(attackReason(plain, 0, 3, [plain, twin, card(1000, 0.2, 50)]))
      .toBe('best balance-to-payment ratio, tied with Twin — first of the cards paid off soonest relative to their cost');
  });

  it('gives a single candidate the first card\'s reason', () => {
    expect(attackReason(plain, 0, 1, [plain])).toBe('smallest balance — clears fastest, freeing payment for the next card');
  });
});

describe('the view\'s starting point', () => {
  it('attacks the smallest balance first; the budget waits for the back end\'s default', () => {
    const a = card(3480, 0.249, 120.1, 'A');
    const b = card(860.25, 0.279, 75.2, 'B');
    const c = card(1200, 0.1, 40, 'C');
    expect(initialSetup([a, c, b])).toEqual({ budgetText: '', order: [b.id, c.id, a.id] });
  });

  it('takes each card\'s minimum and the default budget from the back end\'s plan', () => {
    const a = { ...card(900, 0.2, 0, 'A'), minPayment: null };
    const b = { ...card(400, 0, 0, 'B'), minPayment: null };
    const figures = figuresOf(planned(null, [{ id: a.id, min: 164.13 }, { id: b.id, min: 147.01 }], 311.14));
    const shown = withMinimums([a, b], figures);
    expect(shown.map((c) => c.minPayment)).toEqual([164.13, 147.01]);
    expect(combinedMinimum(shown)).toBe(311.14);
    expect(figures.defaultBudget).toBe(311.14);
    expect(combinedMinimum(withMinimums([a, b], null))).toBeNull();
  });
});

describe('the budget field', () => {
  const minimum = 311.14;
  const refusedBelow = "Enter at least $311.14, the cards' combined minimum payments";
  // What is typed is what is sent: blank means the minimums and is said so
  // before Apply; 0 and anything below the minimums is refused beside the
  // field with the minimum named, never sent as another figure.
  it.each([
    ['', null, null],
    ['   ', null, null],
    ['311.14', 311.14, null],
    ['311.145', 311.145, null],
    ['500', 500, null],
    ['1,250.50', 1250.5, null],
    ['0', null, refusedBelow],
    ['0.00', null, refusedBelow],
    ['311.13', null, refusedBelow],
    ['311.135', null, refusedBelow],
    ['10', null, refusedBelow],
  ] as const)('%j with minimums of $311.14', (text, budget, reason) => {
    const read = readBudget(text, minimum);
    expect(read).toEqual({ budget: reason === null ? budget : null, reason });
    expect(strategyRequest([3, 1], read)).toEqual({ attack_order: [3, 1], monthly_budget: reason === null ? budget : null });
  });

  it.each([
    ['0 before the minimums are known', '0', null, 'Enter an amount above $0.00'],
    ['0 with minimums of nothing', '0', 0, 'Enter an amount above $0.00'],
    ['any amount above 0 before the minimums are known', '25', null, null],
  ] as const)('%s', (_, text, min, reason) => {
    expect(readBudget(text, min).reason).toBe(reason);
  });

  // A budget the field cannot read exactly is refused beside it (Preview
  // stays off), never sent as another number: "4,85" is not 485.
  it.each(['4,85', '1e3', '0x10', '-40', 'Infinity', '５００'])('%j is refused with a reason', (text) => {
    expect(readBudget(text, minimum).reason).not.toBeNull();
    expect(readBudget(text, minimum).budget).toBeNull();
  });

  it('says before Apply what an empty field means', () => {
    expect(blankBudgetNote(minimum)).toBe("Left empty, the plan pays the cards' minimum payments, $311.14 a month");
    expect(blankBudgetNote(null)).toBe("Left empty, the plan pays the cards' minimum payments");
  });
});

describe('the answers', () => {
  it('finds the earliest change month, or none', () => {
    expect(firstChangeMonth([{ effective_month: '2027-09-01' }, { effective_month: '2027-03-01' }, { effective_month: '2028-01-01' }]))
      .toBe('2027-03-01');
    expect(firstChangeMonth([])).toBeNull();
  });
});

describe('the rate shown', () => {
  it('a card without a rate reads "No APR set" everywhere', () => {
    expect([formatApr(null), formatApr(0), formatApr(0.199)]).toEqual(['No APR set', '0.0% APR', '19.9% APR']);
  });
});

describe('an applied plan\'s dates come from the projection', () => {
  const plan = {
    attack_order: [
      { acct_id: 1, name: 'A', balance: 500, min_payment: 25, apr: 0.2, payoff_month: '2027-09-01' },
      { acct_id: 2, name: 'B', balance: 900, min_payment: 30, apr: 0.2, payoff_month: '2029-01-01' },
    ],
    debt_free_month: '2029-01-01', total_interest: 100, monthly_budget: 300, schedule_entries: [],
  };

  it('every card paid off within the projection: its months, and the last of them is debt-free', () => {
    const projection = makeProjection({
      '2027-03-01': { account_balances: { 1: -300, 2: -800 } },
      '2027-04-01': { account_balances: { 1: -0.001, 2: -500 } },
      '2027-05-01': { account_balances: { 1: 0, 2: 0 } },
    });
    const { plan: shown, beyond } = planWithProjectedPayoffs(plan, projection.months);
    expect(shown.attack_order.map((c) => c.payoff_month)).toEqual(['2027-04-01', '2027-05-01']);
    expect(shown.debt_free_month).toBe('2027-05-01');
    expect(beyond.size).toBe(0);
  });

  it('a card still owing at the projection\'s end keeps the planner\'s month, marked beyond the forecast', () => {
    const projection = makeProjection({
      '2027-03-01': { account_balances: { 1: 0, 2: -800 } },
      '2027-04-01': { account_balances: { 1: 0, 2: -700 } },
    });
    const { plan: shown, beyond } = planWithProjectedPayoffs(plan, projection.months);
    expect(shown.attack_order.map((c) => c.payoff_month)).toEqual(['2027-03-01', '2029-01-01']);
    expect([...beyond]).toEqual([2]);
    expect(shown.debt_free_month).toBe('2029-01-01');
  });
});

describe('the pace shown on each card', () => {
  // The back end's minimum is $25; the forecast pays what it pays (a plan's
  // $150 while one is applied). The figure and the month come from the same payment.
  const c = card(300, 0, 25, 'Pace');
  const bill = makeBill({ id: 900, pay_to_account_id: c.id, is_payment_bill: true, display_amount: 100 });
  const month = (balance: number, paid: number) => ({ account_balances: { [c.id]: balance }, bills_applied: { 900: paid } });
  it.each([
    ['the forecast\'s month, with the forecast\'s payment this month', { '2027-03-01': month(-150, 150), '2027-04-01': month(0, 150) },
      { month: '2027-04-01', estimate: false, payment: 150 }],
    // 250 still owed after March at March's $50: five more months.
    ['beyond the projection: the estimate at its last payment, said to be one', { '2027-03-01': month(-250, 50) },
      { month: ahead(5), estimate: true, payment: 50 }],
  ])('%s', (_, months, expected) => {
    expect(paceMonth(c, [bill], makeProjection(months).months, now)).toEqual(expected);
  });

  it('without a projection: the estimate at the bill\'s payment', () => {
    expect(paceMonth(c, [bill], null, now)).toEqual({ month: ahead(3), estimate: true, payment: 100 });
  });

  it('counts every bill paying into the card, in the figure and in the month', () => {
    const second = makeBill({ id: 901, pay_to_account_id: c.id, display_amount: 40 });
    const other = makeBill({ id: 902, pay_to_account_id: c.id + 1, display_amount: 500 });
    // 280 still owed after March, when the two bills paid 100 and 40: two more months.
    const months = { '2027-03-01': { account_balances: { [c.id]: -280 }, bills_applied: { 900: 100, 901: 40, 902: 500 } } };
    expect(paceMonth(c, [bill, second, other], makeProjection(months).months, now))
      .toEqual({ month: ahead(2), estimate: true, payment: 140 });
    expect(paceMonth(c, [bill, second, other], null, now)).toEqual({ month: ahead(3), estimate: true, payment: 140 });
  });
});

describe('the plan applied and stored', () => {
  const config = { attack_order: [2, 1], monthly_budget: 400, applied_at: '2027-03-02', debt_free_month: '2028-01-01' };
  const entries = [
    makeScheduleEntry({ id: 1, bill_id: 20, effective_month: '2027-03-01', amount: 300, source: 'prune' }),
    makeScheduleEntry({ id: 2, bill_id: 10, effective_month: '2027-09-01', amount: 400, source: 'prune' }),
    makeScheduleEntry({ id: 3, bill_id: 20, effective_month: '2027-01-01', amount: 250, source: 'prune' }), // before this month
    makeScheduleEntry({ id: 4, bill_id: 10, effective_month: '2027-05-01', amount: 90, source: 'user' }),
  ];
  const stored = storedPlanOf(config, entries, '2027-03-01')!;
  // The preview of the same plan lists a replaced entry as well: the schedule keeps the last.
  const plan = {
    attack_order: [], debt_free_month: '2028-01-01', total_interest: 50, monthly_budget: 400,
    schedule_entries: [
      { bill_id: 20, effective_month: '2027-03-01', amount: 300, label: 'Prune: attack payment' },
      { bill_id: 10, effective_month: '2027-09-01', amount: 350, label: 'Cascade: A paid off' },
      { bill_id: 10, effective_month: '2027-09-01', amount: 400, label: 'Cascade: B paid off' },
    ],
  };
  const request = { attack_order: [2, 1], monthly_budget: 400 };

  it.each([
    ['the same order, budget and payments change nothing', plan, request, true],
    ['another order', plan, { ...request, attack_order: [1, 2] }, false],
    ['another budget', { ...plan, monthly_budget: 450 }, { ...request, monthly_budget: 450 }, false],
    ['the default budget that comes to the stored one', plan, { ...request, monthly_budget: null }, true],
    ['other payments (balances moved since)', { ...plan, schedule_entries: plan.schedule_entries.slice(0, 2) }, request, false],
  ] as const)('%s', (_, preview, req, same) => {
    expect(changesNothing(preview, req as typeof request, stored)).toBe(same);
  });

  // A payment for its month alone and one from that month on are other rows,
  // whatever their amounts: a preview differing only so still changes something.
  const marchAlone = (e: { bill_id: number; effective_month: string }) => e.bill_id === 20 && e.effective_month === '2027-03-01';
  const storedAlone = storedPlanOf(config, entries.map((e) => ({ ...e, one_month: marchAlone(e) ? 1 as const : 0 as const })), '2027-03-01')!;
  const previewAlone = { ...plan, schedule_entries: plan.schedule_entries.map((e) => ({ ...e, one_month: marchAlone(e) })) };
  it.each([
    ['previewed for its month alone, stored from then on', previewAlone, stored, false],
    ['previewed from then on, stored for its month alone', plan, storedAlone, false],
    ['for its month alone in both', previewAlone, storedAlone, true],
  ] as const)('%s', (_, preview, against, same) => {
    expect(changesNothing(preview, request, against)).toBe(same);
  });

  it('no stored plan, or one whose order is not a list of ids: applying changes something', () => {
    expect(changesNothing(plan, request, null)).toBe(false);
    expect(storedPlanOf({ ...config, attack_order: 'x' }, entries, '2027-03-01')).toBeNull();
  });

  it('a page opening on it shows its order and budget; cards that left drop out, new ones follow', () => {
    const a = card(500, 0.2, 40, 'A');
    const b = card(800, 0.2, 40, 'B');
    const c = card(900, 0.2, 40, 'C');
    const shown = setupFromStored({ budgetText: '120', order: [a.id, b.id, c.id] },
      { order: [b.id, 999, a.id], budget: 400, entries: '' }, [a, b, c]);
    expect(shown.order).toEqual([b.id, a.id, c.id]);
    expect(shown.budgetText).toBe('400');
  });
});

describe('the debt-free month the projection shows', () => {
  const accounts = [makeAccount({ id: 1, current_balance: 300 }), makeAccount({ id: 2, current_balance: 500 }), makeAccount({ id: 3, current_balance: 0 })];
  it.each([
    ['the last card\'s payoff', { '2027-03-01': { account_balances: { 1: 0, 2: -200 } }, '2027-04-01': { account_balances: { 1: 0, 2: 0 } } }, '2027-04-01'],
    ['a card still owing at the end: none', { '2027-03-01': { account_balances: { 1: 0, 2: -200 } } }, null],
  ])('%s', (_, months, expected) => {
    // Card 3 owes nothing today: it is paid already and holds nothing back.
    expect(projectedDebtFreeMonth([1, 2, 3], accounts, makeProjection(months).months)).toBe(expected);
  });

  it('no projection to read: not known', () => {
    expect(projectedDebtFreeMonth([1, 2], accounts, null)).toBeUndefined();
  });
});
