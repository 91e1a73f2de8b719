import { describe, expect, it } from 'vitest';
import { computedPaymentBillIds } from '../../cards/debt';
import { makeChecklistBill, makeThisMonth } from '../../testing/checklist';
import { accounts } from '../../testing/cashflowAccounts';
import { makeBill, makeProjection } from '../../testing/rows';
import { paymentAdvice, withoutPaidOffCardBills } from './cardPayments';
import type { MonthClass } from './months';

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

describe('a ticked card or credit-line payment', () => {
  const minBill = makeChecklistBill({ id: 21, label: 'Min payment', default_amount: 0, display_amount: 61, pay_to_account_id: 4, pay_from_account_id: 1, is_auto_generated: 1 });
  const lineBill = makeChecklistBill({ id: 23, label: 'Line payment', default_amount: 0, display_amount: 50, pay_to_account_id: 6, pay_from_account_id: 1, is_auto_generated: 1 });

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
});
