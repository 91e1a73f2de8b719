import { describe, expect, it } from 'vitest';
import type { Account, Bill } from '../../answers';
import { addMonths, monthKeyOf, type YearMonth } from '../../format/months';
import { makeAccount, makeBill, makeProjection, makeScheduleEntry } from '../../testing/rows';
import {
  attackReason, changesNothing, EXHAUSTIVE_LIMIT, firstChangeMonth, monthlyPayment, projectedDebtFreeMonth, setupFromStored, storedPlanOf, formatApr, initialSetup, monthsFrom, payoffMonthAtCurrentPace,
  paceMonth, permutations, planWithProjectedPayoffs, pruneCandidates, recommendAttackOrder, recommendationFor, simulateCascade,
  strategyRequest, budgetReason, type PruneCandidate,
} from './prune';

const now: YearMonth = { year: 2027, month: 3 };
const ahead = (months: number) => monthKeyOf(addMonths(now, months));

// A candidate card: balance owed, annual rate, monthly payment.
let nextId = 1;
function card(balance: number, rate: number | null, payment: number, name?: string): PruneCandidate {
  const id = nextId++;
  const paymentBill = makeBill({ id: 1000 + id, pay_to_account_id: id, default_amount: payment, display_amount: payment });
  return {
    ...makeAccount({ id, name: name ?? `Card ${id}`, type: 'credit_card', cc_payment_type: 'minimum', current_balance: balance, interest_rate: rate }),
    paymentBill,
    payingBills: [paymentBill],
  };
}

const names = (cards: readonly PruneCandidate[] | null) => cards?.map((c) => c.name) ?? null;

describe('payoffMonthAtCurrentPace', () => {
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
    const got = payoffMonthAtCurrentPace(balance, rate, payment, now);
    expect(got).toBe(months === null ? null : ahead(months));
    if (got !== null) expect(monthsFrom(now, got)).toBe(months);
  });

  it('compounds the monthly interest before each payment', () => {
    // 1,000 at 12 %/yr paying 340: 670, 336.70, 0.07, then paid.
    expect(payoffMonthAtCurrentPace(1000, 0.12, 340, now)).toBe(ahead(4));
    expect(payoffMonthAtCurrentPace(1000, 0.12, 341, now)).toBe(ahead(3));
  });
});

describe('simulateCascade', () => {
  it('attacks the first unpaid card with the budget left after the others, then rolls on', () => {
    // A takes 150 a month (200 - B's 50) and is paid off in month 2; B then
    // gets the whole budget and is clear in month 3.
    const a = card(300, 0, 50);
    const b = card(200, 0, 50);
    expect(simulateCascade([a, b], 200, now)).toEqual({ debtFreeMonth: ahead(3), totalInterest: 0 });
    // The other way round B is clear in month 2 (150, 0) and A then has
    // 300 - 2 × 50 = 200 left: one month of 200.
    expect(simulateCascade([b, a], 200, now)).toEqual({ debtFreeMonth: ahead(3), totalInterest: 0 });
  });

  it('sends money freed by a card paid off out of turn to the attacked card only', () => {
    const a = card(1000, 0, 10);
    const small = card(20, 0, 10);
    const c = card(1000, 0, 10);
    // Month 1: A gets 80. From month 3 the small card is paid and A gets 90,
    // clearing it in month 12; C paid 10 a month for 12 months and then gets
    // 100: 880 clears in month 21.
    expect(simulateCascade([a, small, c], 100, now).debtFreeMonth).toBe(ahead(21));
  });

  it('adds each month\'s interest to the balance and to the total', () => {
    // 100 at 1 %/mo paying 60: 101 - 60 = 41, then 41.41 paid in full.
    const got = simulateCascade([card(100, 0.12, 60)], 60, now);
    expect(got.debtFreeMonth).toBe(ahead(2));
    expect(got.totalInterest).toBeCloseTo(1.41, 10);
  });

  it('never lets the attacked card pay less than its own payment', () => {
    // The budget (10) is below both payments (50 + 50): each pays its own.
    expect(simulateCascade([card(100, 0, 50), card(100, 0, 50)], 10, now).debtFreeMonth).toBe(ahead(2));
  });

  it.each([
    ['a card paid off in the horizon\'s last month finishes', [600, 300], ahead(600)],
    ['one still owing a cent after it does not', [600.01, 300], null],
  ] as const)('%s', (_, balances, expected) => {
    // Each pays 1 a month; the second's payment then adds nothing to the first's.
    const cards = balances.map((b) => card(b, 0, 1));
    expect(simulateCascade(cards, 1, now).debtFreeMonth).toBe(expected);
  });

  it('has no debt-free month when the cascade does not finish, and counts the interest of every month', () => {
    const stuck = simulateCascade([card(1000, 0.24, 20)], 20, now);
    expect(stuck.debtFreeMonth).toBeNull();
    expect(stuck.totalInterest).toBeCloseTo(600 * 20, 6);
  });

  it('finishes when a card that only holds its balance is later attacked with freed money', () => {
    // The first card's 20 just covers its interest until the second card,
    // paying 100, is gone; then it gets all 120.
    expect(simulateCascade([card(1000, 0.24, 20), card(500, 0.12, 100)], 120, now).debtFreeMonth).not.toBeNull();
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

// The recommendation exactly as the rule reads: every ordering simulated in
// full, the first with the fewest months kept.
function reference(cards: PruneCandidate[], budget: number): PruneCandidate[] | null {
  let best: PruneCandidate[] | null = null;
  let bestMonths = Infinity;
  for (const order of permutations(cards)) {
    const { debtFreeMonth } = simulateCascade(order, budget, now);
    if (debtFreeMonth === null) continue;
    const months = monthsFrom(now, debtFreeMonth)!;
    if (months < bestMonths) {
      best = order;
      bestMonths = months;
    }
  }
  return best;
}

// A small deterministic generator, so the cases are the same on every run.
function random(seed: number) {
  let s = seed;
  return () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s / 2147483648;
  };
}

describe('recommendAttackOrder', () => {
  it('keeps the first ordering in list order when two finish in the same month', () => {
    const a = card(300, 0, 50, 'A');
    const b = card(200, 0, 50, 'B');
    expect(names(recommendAttackOrder([a, b], 200))).toEqual(['A', 'B']);
  });

  it('picks the ordering that finishes first', () => {
    // Attacking the card at 30 % first clears the pair sooner than the
    // larger balance at 0 %.
    const big = card(3000, 0, 60, 'Big');
    const dear = card(2000, 0.3, 60, 'Dear');
    expect(names(recommendAttackOrder([big, dear], 300))).toEqual(['Dear', 'Big']);
  });

  it('answers the one candidate, and none without candidates or when nothing finishes', () => {
    const only = card(500, 0.2, 100, 'Only');
    expect(names(recommendAttackOrder([only], 100))).toEqual(['Only']);
    expect(recommendAttackOrder([], 100)).toBeNull();
    expect(recommendAttackOrder([card(1000, 0.24, 20), card(1000, 0.24, 20)], 40)).toBeNull();
    // 2 a month above the interest still clears it, in about ten years.
    expect(names(recommendAttackOrder([card(1000, 0.24, 22, 'Slow')], 22))).toEqual(['Slow']);
  });

  it('agrees with simulating every ordering in full, for every count it searches exhaustively', () => {
    const next = random(7);
    for (let round = 0; round < 60; round++) {
      const n = 1 + (round % EXHAUSTIVE_LIMIT);
      const cards = Array.from({ length: n }, (_, i) => {
        const balance = Math.round(200 + next() * 6000);
        // Some payments barely cover the interest, so that some orderings
        // stall or run long.
        const rate = Math.round(next() * 30) / 100;
        const payment = Math.round(balance * (rate / 12) + next() * 120);
        return card(balance, rate, payment, `C${round}.${i}`);
      });
      const minimums = cards.reduce((s, c) => s + c.paymentBill.default_amount, 0);
      const budget = Math.round(minimums * (1 + next() * 0.5));
      expect(names(recommendAttackOrder(cards, budget)), `round ${round}`).toEqual(names(reference(cards, budget)));
    }
    // The reference simulates thousands of orderings in full: seconds of
    // work, more on a loaded machine.
  }, 60_000);

  it('beyond the exhaustive count still answers an order of every card, no later than the usual orders', () => {
    const next = random(11);
    const cards = Array.from({ length: EXHAUSTIVE_LIMIT + 5 }, (_, i) => {
      const balance = Math.round(500 + next() * 9000);
      return card(balance, Math.round(next() * 28) / 100, Math.round(25 + next() * 150), `Many ${i}`);
    });
    const budget = 2500;
    const got = recommendAttackOrder(cards, budget)!;
    expect(got.map((c) => c.id).sort()).toEqual(cards.map((c) => c.id).sort());
    const months = (order: PruneCandidate[]) => monthsFrom(now, simulateCascade(order, budget, now).debtFreeMonth!)!;
    const snowball = cards.slice().sort((a, b) => a.current_balance - b.current_balance);
    const avalanche = cards.slice().sort((a, b) => (b.interest_rate ?? 0) - (a.interest_rate ?? 0));
    expect(months(got)).toBeLessThanOrEqual(Math.min(months(cards), months(snowball), months(avalanche)));
  });
});

describe('pruneCandidates', () => {
  const cardAccount = (over: Partial<Account> & Pick<Account, 'id'>) =>
    makeAccount({ type: 'credit_card', cc_payment_type: 'minimum', current_balance: 1000, ...over });
  const payBill = (over: Partial<Bill> & Pick<Bill, 'id' | 'pay_to_account_id'>) => makeBill({ default_amount: 50, ...over });

  it('keeps active cards not paid in full that owe something and have a payment bill, largest balance first', () => {
    const accounts = [
      cardAccount({ id: 1, current_balance: 500 }),
      cardAccount({ id: 2, current_balance: 2500, cc_payment_type: 'fixed' }),
      cardAccount({ id: 3, cc_payment_type: 'full' }),
      cardAccount({ id: 4, is_active: 0 }),
      cardAccount({ id: 5, current_balance: 0 }),
      cardAccount({ id: 6 }), // its only bill is automatic
      cardAccount({ id: 7 }), // its only bill is inactive
      cardAccount({ id: 8 }), // no bill at all
      makeAccount({ id: 9, type: 'line_of_credit', current_balance: 4000 }),
      cardAccount({ id: 10, current_balance: 900 }),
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
    ];
    expect(pruneCandidates(accounts, bills).map((c) => [c.id, c.paymentBill.id])).toEqual([[2, 12], [10, 20], [1, 11]]);
  });

  it('takes the bill with the largest amount, the first listed on ties', () => {
    const accounts = [cardAccount({ id: 1 }), cardAccount({ id: 2, current_balance: 10 })];
    const bills = [
      payBill({ id: 30, pay_to_account_id: 1, default_amount: 40 }),
      payBill({ id: 31, pay_to_account_id: 1, default_amount: 90, is_auto_generated: 1 }),
      payBill({ id: 32, pay_to_account_id: 1, default_amount: 75 }),
      payBill({ id: 33, pay_to_account_id: 2, default_amount: 60 }),
      payBill({ id: 34, pay_to_account_id: 2, default_amount: 60 }),
    ];
    expect(pruneCandidates(accounts, bills).map((c) => c.paymentBill.id)).toEqual([32, 33]);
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
  it('budgets every card\'s payment, attacks the smallest balance first, and recommends for that budget', () => {
    const a = card(3480, 0.249, 120.1, 'A');
    const b = card(860.25, 0.279, 75.2, 'B');
    const c = card(1200, 0.1, 40, 'C');
    const setup = initialSetup([a, c, b]);
    expect(setup.budgetText).toBe('235.3');
    expect(setup.order).toEqual([b.id, c.id, a.id]);
    expect(setup.recommended).toEqual(recommendAttackOrder([a, c, b], 235.3)!.map((x) => x.id));
  });

  it('recommends the smallest-balance order when no ordering finishes', () => {
    const a = card(1000, 0.24, 20);
    const b = card(900, 0.24, 18);
    expect(initialSetup([a, b]).recommended).toEqual([b.id, a.id]);
  });
});

describe('the request and the answers', () => {
  it.each([
    ['', null],
    ['0', null],
    ['0.00', null],
    ['250.5', 250.5],
    ['1,250.50', 1250.5],
  ] as const)('budget text %j sends %j', (text, budget) => {
    expect(budgetReason(text)).toBeNull();
    expect(strategyRequest([3, 1], text)).toEqual({ attack_order: [3, 1], monthly_budget: budget });
  });

  // A budget the field cannot read exactly is refused beside it (Preview
  // stays off), never sent as another number: "4,85" is not 485.
  it.each(['4,85', '1e3', '0x10', '-40', 'Infinity', '５００'])('budget text %j is refused with a reason', (text) => {
    expect(budgetReason(text)).not.toBeNull();
  });


  it('finds the earliest change month, or none', () => {
    expect(firstChangeMonth([{ effective_month: '2027-09-01' }, { effective_month: '2027-03-01' }, { effective_month: '2028-01-01' }]))
      .toBe('2027-03-01');
    expect(firstChangeMonth([])).toBeNull();
  });
});

describe('the recommendation follows the budget shown', () => {
  const a = card(900, 0, 30, 'A');
  const b = card(3000, 0.29, 90, 'B');
  it.each([
    ['at the cards\' payments', '120', ['A', 'B']],
    ['with $50 more a month', '170', ['B', 'A']],
    ['an unreadable budget keeps the fallback', 'abc', ['A', 'B']],
  ])('%s', (_, budget, expected) => {
    const ids = recommendationFor([a, b], budget, [a.id, b.id]);
    expect(ids.map((id) => [a, b].find((c) => c.id === id)!.name)).toEqual(expected);
  });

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
  const c = card(300, 0, 100, 'Pace');
  it.each([
    ['the forecast\'s month when the projection reaches it', { '2027-03-01': { account_balances: { [c.id]: -150 } }, '2027-04-01': { account_balances: { [c.id]: 0 } } },
      { month: '2027-04-01', estimate: false }],
    ['beyond the projection: the estimate, said to be one', { '2027-03-01': { account_balances: { [c.id]: -250 } } },
      { month: ahead(3), estimate: true }],
  ])('%s', (_, months, expected) => {
    expect(paceMonth(c, makeProjection(months).months, now)).toEqual(expected);
  });

  it('without a projection: the estimate', () => {
    expect(paceMonth(c, null, now)).toEqual({ month: ahead(3), estimate: true });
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

  it('no stored plan, or one whose order is not a list of ids: applying changes something', () => {
    expect(changesNothing(plan, request, null)).toBe(false);
    expect(storedPlanOf({ ...config, attack_order: 'x' }, entries, '2027-03-01')).toBeNull();
  });

  it('a page opening on it shows its order and budget; cards that left drop out, new ones follow', () => {
    const a = card(500, 0.2, 40, 'A');
    const b = card(800, 0.2, 40, 'B');
    const c = card(900, 0.2, 40, 'C');
    const shown = setupFromStored({ budgetText: '120', order: [a.id, b.id, c.id], recommended: [] },
      { order: [b.id, 999, a.id], budget: 400, entries: '' }, [a, b, c]);
    expect(shown.order).toEqual([b.id, a.id, c.id]);
    expect(shown.budgetText).toBe('400');
  });
});

describe('every bill paying into a card counts', () => {
  it('in what the card is paid a month and in the starting budget', () => {
    const a = card(900, 0.2, 50, 'A');
    a.payingBills = [a.paymentBill, makeBill({ id: 7, pay_to_account_id: a.id, default_amount: 30, display_amount: 30.1 }), makeBill({ id: 8, pay_to_account_id: a.id, default_amount: 20, display_amount: null })];
    const b = card(400, 0, 100, 'B');
    expect(monthlyPayment(a)).toBe(100.1);
    expect(initialSetup([a, b]).budgetText).toBe('200.1');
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
