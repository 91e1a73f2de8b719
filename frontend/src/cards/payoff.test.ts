import { describe, expect, it } from 'vitest';
import { projectedPayoff } from '../views/dashboard/tiles';
import { paceMonth } from '../views/prune/prune';
import { formatMonthLong } from '../format/months';
import { makeAccount, makeBill, makeProjection } from '../testing/rows';
import { monthsToPayOff, PAYOFF_HORIZON_MONTHS } from './payoff';
import { shortMonthNames } from '../format/months';

// One payoff rule for every view: the months a balance takes at a payment,
// stopping where the projection would show the card paid off.
describe('monthsToPayOff', () => {
  it.each([
    ['no interest: ten even payments', 1000, 0, 100, 10],
    ['paid by the first payment', 100, 0.2, 150, 1],
    // 1,000 at 1 %/mo paying 340: 670, 336.70, 0.07, then paid.
    ['interest compounds before each payment', 1000, 0.12, 340, 4],
    ['a remainder under half a cent owes nothing', 100.004, 0, 50, 2],
    ['half a cent is still owed', 100.005, 0, 50, 3],
    // Rounded to cents each month as the projection rounds: 0.004 of interest never builds up.
    ['a month\'s interest under half a cent is not charged', 100.2, 0.0005, 50.1, 2],
    ['the horizon\'s last month counts', PAYOFF_HORIZON_MONTHS, 0, 1, PAYOFF_HORIZON_MONTHS],
    ['beyond the horizon is none', PAYOFF_HORIZON_MONTHS + 0.01, 0, 1, null],
    ['a payment that only covers the interest never pays off', 1000, 0.24, 20, null],
    ['nothing owed', 0, 0.2, 50, null],
    ['under half a cent owed is nothing owed', 0.004, 0.2, 50, null],
    ['no payment', 500, 0.2, 0, null],
    ['a missing payment', 500, 0.2, null, null],
  ] as const)('%s', (_, balance, rate, payment, months) => {
    expect(monthsToPayOff(balance, rate, payment)).toBe(months);
  });

  it('gives the Dashboard tiles and Prune the same month', () => {
    const from = { year: 2027, month: 3 };
    const today = new Date(2027, 2, 15, 12);
    for (const [balance, rate, payment] of [[1000, 0.12, 340], [100.004, 0, 50], [600, 0, 1], [600.01, 0, 1], [5000, 0.2499, 129.47]]) {
      const account = makeAccount({ id: 5, type: 'credit_card', cc_payment_type: 'minimum', current_balance: balance, interest_rate: rate });
      const bill = makeBill({ id: 50, pay_to_account_id: 5, is_payment_bill: true, display_amount: payment });
      const prune = paceMonth({ ...account, minPayment: null }, [bill], null, from).month;
      const tile = projectedPayoff(account, [bill], null, today)?.month ?? null;
      const asTile = prune === null ? null
        : `${shortMonthNames[Number(prune.slice(5, 7)) - 1]} ${prune.slice(0, 4)}`;
      expect(tile).toBe(asTile);
    }
  });
});

// The same card on the Dashboard's tile and on Prune: one month, whether the
// projection reaches it or it is estimated beyond it.
describe('a card\'s payoff month on every view', () => {
  const card = makeAccount({ id: 4, name: 'Thistle', type: 'credit_card', cc_payment_type: 'minimum', current_balance: 3000, interest_rate: 0.2 });
  const bill = makeBill({ id: 40, pay_to_account_id: 4, is_payment_bill: true, display_amount: 60 });
  const now = { year: 2027, month: 3 };
  const today = new Date(2027, 2, 15, 12);
  const projectionOf = (balances: number[], paid: number) => makeProjection(Object.fromEntries(balances.map((b, i) => {
    const key = `2027-${String(3 + i).padStart(2, '0')}-01`;
    return [key, { account_balances: { 4: b }, bills_applied: { 40: paid } }];
  })));
  it.each([
    ['reached in the projection', projectionOf([-2000, -1000, 0], 1000)],
    // The minimum shrinks with the balance: the estimate goes on from the
    // projection's last month at its last payment, on both views.
    ['estimated beyond the projection', projectionOf([-2950, -2900, -2850], 100)],
    ['without a projection', null],
  ])('%s', (_, projection) => {
    const tile = projectedPayoff(card, [bill], projection, today);
    const prune = paceMonth({ ...card, minPayment: 75 }, [bill], projection?.months ?? null, now);
    expect(tile).not.toBeNull();
    expect(prune.month).not.toBeNull();
    const [monthName, year] = formatMonthLong(prune.month).split(' ');
    expect(tile?.month).toBe(`${monthName.slice(0, 3)} ${year}`);
    expect(tile?.estimate).toBe(prune.estimate);
  });
});
