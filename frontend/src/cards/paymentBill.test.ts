// Which bill is an account's payment bill is the back end's one rule; every
// view reads its mark. Four households, as the back end's list marks them: a
// card's own bill (beside a bill of the person's into the card), a card paid
// by a bill of the person's, a card whose own bill is paused (so it has no
// listed payment bill, and the person's bill into it is not one), and a line
// of credit paid by a bill of the person's. Bills offers no Delete on the
// payment bill; Cash Flow lists it with the card payments (a line's apart);
// deleting the account that pays it lists it as a card payment; Prune plans
// the card only with an active payment bill. Every payment bill's label sorts
// after the regular bills', so only its group puts it first.
import { describe, expect, it } from 'vitest';
import { makeAccount, makeBill } from '../testing/rows';
import { makeChecklistBill, makeThisMonth } from '../testing/checklist';
import { buildSections } from '../views/cashflow/sections';
import { summarize } from '../views/cashflow/summary';
import { deletionQuestion } from '../views/accounts/deletion';
import { leftOutReason } from '../views/prune/prune';
import { cardPaymentBillIds, isCardPaymentBill } from './debt';

const checking = makeAccount({ id: 1, name: 'Checking', type: 'checking', current_balance: 5000 });
const card = makeAccount({ id: 2, name: 'Card', type: 'credit_card', cc_payment_type: 'fixed', current_balance: 900 });
const line = makeAccount({ id: 3, name: 'Line', type: 'line_of_credit', current_balance: 900 });
const noPlan = 'no active payment bill — add a bill paying into it on the Bills page';

const cases = [
  {
    what: "a card's own bill", account: card,
    payment: { label: 'Visa payment', parent_account_id: 2 }, other: 'Extra to card', plannable: null,
  },
  { what: "the person's bill into a card", account: card, payment: { label: 'Visa pay, mine', parent_account_id: null }, other: null, plannable: null },
  { what: "a card's own bill, paused (not listed)", account: card, payment: null, other: 'Gym to card', plannable: noPlan },
  { what: "the person's bill into a line of credit", account: line, payment: { label: 'Vault line pay', parent_account_id: null }, other: null, plannable: null },
];

describe('one payment bill, as the back end marks it, in Bills, Cash Flow, deletion and Prune', () => {
  it.each(cases)('$what', ({ account, payment, other, plannable }) => {
    const bills = [
      ...(payment ? [makeBill({ id: 10, ...payment, default_amount: 100, pay_from_account_id: 1, pay_to_account_id: account.id, is_payment_bill: true })] : []),
      ...(other ? [makeBill({ id: 11, label: other, default_amount: 40, pay_from_account_id: 1, pay_to_account_id: account.id, is_payment_bill: false })] : []),
      makeBill({ id: 12, label: 'Rent', default_amount: 1200, pay_from_account_id: 1, is_payment_bill: false }),
    ];
    // Bills: the payment bill alone is managed from its account, with no Delete.
    expect(bills.filter(isCardPaymentBill).map((b) => b.label)).toEqual(payment ? [payment.label] : []);

    // Cash Flow: the payment bill first, as a card's or a line's payment; every other bill is a regular bill.
    const month = makeThisMonth('2027-03-01', {
      bills: bills.map((b) => makeChecklistBill({ id: b.id, label: b.label, default_amount: b.default_amount, pay_from_account_id: 1, pay_to_account_id: b.pay_to_account_id })),
    });
    const marked = cardPaymentBillIds(bills);
    const shown = buildSections(month, { key: 'label', dir: 'asc' }, false, marked).find((s) => s.id === 'bill')!;
    const rest = bills.filter((b) => b.id !== 10).map((b) => b.label).sort();
    expect(shown.rows.map((r) => r.item.label)).toEqual([...(payment ? [payment.label] : []), ...rest]);
    const summary = summarize(month, 'current', [1], [checking, card, line], null, { cardBills: marked });
    const paymentRow = account.type === 'line_of_credit' ? summary.creditLinePayments : summary.cardPayments;
    expect([paymentRow, summary.regularBills]).toEqual([payment ? 100 : 0, other ? 1240 : 1200]);

    // Deleting the account that pays it: a card payment moves, the other bills are bills.
    const groups = deletionQuestion(checking, {
      accounts: [checking, card, line], defaultAccountId: 1, fallbackOrder: [1, 2, 3], bills, incomeStreams: [], oneTimeIncome: [], oneTimeExpenses: [], transfers: [],
    }).groups;
    expect(groups.find((g) => g.what === 'Card payments from it')?.labels ?? []).toEqual(payment ? [payment.label] : []);
    expect(groups.find((g) => g.what === 'Bills paid from it')?.labels).toEqual([...(other ? [other] : []), 'Rent']);

    // Prune: a card with an active payment bill can be planned.
    if (account.type === 'credit_card') expect(leftOutReason(account, bills)).toBe(plannable);
  });
});
