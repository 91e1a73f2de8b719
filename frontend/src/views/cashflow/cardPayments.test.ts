import { describe, expect, it } from 'vitest';
import { computedPaymentBillIds } from '../../cards/debt';
import { makeChecklistBill } from '../../testing/checklist';
import { accounts } from '../../testing/cashflowAccounts';
import { makeBill } from '../../testing/rows';
import { paymentAdvice } from './cardPayments';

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

describe('a ticked card or credit-line payment', () => {
  const minBill = makeChecklistBill({ id: 21, label: 'Min payment', default_amount: 0, display_amount: 61, pay_to_account_id: 4, pay_from_account_id: 1, is_auto_generated: 1 });
  const lineBill = makeChecklistBill({ id: 23, label: 'Line payment', default_amount: 0, display_amount: 50, pay_to_account_id: 6, pay_from_account_id: 1, is_auto_generated: 1 });

  it('says, where it is ticked, which two balances to lower and by how much', () => {
    expect(paymentAdvice({ ...minBill, completed: true }, accounts, null))
      .toBe('Update two balances: lower Account 1 by $61.00, and lower what Account 4 owes by $61.00.');
    expect(paymentAdvice({ ...lineBill, completed: true, pay_from_account_id: null }, accounts, 2))
      .toBe('Update two balances: lower Account 2 by $50.00, and lower what Account 6 owes by $50.00.');
    expect(paymentAdvice(minBill, accounts, null)).toBeNull();
    expect(paymentAdvice(makeChecklistBill({ id: 9, completed: true, pay_to_account_id: 2 }), accounts, null)).toBeNull();
  });
});

// A tick an earlier version made kept no figure, whatever the account's mode:
// the words must be true for a fixed payment and a line's interest as much
// as for one worked out from a balance.
describe('a ticked payment that kept no amount', () => {
  it.each([
    ['a card paid in full', 3, 'Account 3'],
    ['a card paid its minimum', 4, 'Account 4'],
    ['a card paid a fixed amount', 5, 'Account 5'],
    ['a line paid interest only', 6, 'Account 6'],
    ['a line paid a fixed amount', 7, 'Account 7'],
  ])('%s', (_, into, name) => {
    const bill = makeChecklistBill({ id: 30, completed: true, amount_kept: false, display_amount: 0, pay_to_account_id: into, pay_from_account_id: 1 });
    expect(paymentAdvice(bill, accounts, null)).toBe(
      `Update two balances by what you paid: lower Account 1, and lower what ${name} owes. The amount it paid when it was ticked was not kept.`,
    );
  });
});
