// The payments into cards and lines of credit in the month's checklist:
// which are the accounts' payment bills, and what a tick on one asks the
// person to do next.
import type { Account, ChecklistBill, Id } from '../../answers';
import { isDebtType } from '../../cards/debt';
import { formatMoney } from '../../format/money';
import { billSourceAccount } from '../../fallback';
import { shownAmount } from './rows';

// What a payment into a card or a credit line pays moves with the account
// (its balance, its interest, its mode): so the back end keeps the figure the
// row showed with the tick itself, and a ticked row shows that figure (an
// earlier version's tick kept none, whatever the account's mode).

// A ticked bill that no figure says what it paid.
export const paidAmountUnknown = (bill: Pick<ChecklistBill, 'completed' | 'amount_kept'>) =>
  bill.completed && bill.amount_kept === false;

// What a person who ticked a payment into a card or a line of credit must do
// next, since a tick changes no balance: which two balances, and by how much.
export function paymentAdvice(
  bill: ChecklistBill, accounts: readonly Account[], fallback: Id | null,
): string | null {
  if (!bill.completed) return null;
  const target = accounts.find((a) => a.id === bill.pay_to_account_id);
  if (!target || !isDebtType(target.type)) return null;
  const sourceId = billSourceAccount(bill.pay_from_account_id, accounts, fallback);
  const source = accounts.find((a) => a.id === sourceId)?.name ?? 'the paying account';
  if (paidAmountUnknown(bill)) {
    return `Update two balances by what you paid: lower ${source}, and lower what ${target.name} owes. ` +
      'The amount it paid when it was ticked was not kept.';
  }
  const paid = formatMoney(shownAmount(bill));
  return `Update two balances: lower ${source} by ${paid}, and lower what ${target.name} owes by ${paid}.`;
}

// The checklist does not say which bill is an account's payment bill; the
// store's bill list does (`cardBills`, from its mark).
export function isCardPaymentRow(bill: Pick<ChecklistBill, 'id'>, cardBills?: ReadonlySet<Id>): boolean {
  return cardBills?.has(bill.id) ?? false;
}

// The rows listed first, as their own group, with the Auto / Locked badge:
// the accounts' payment bills and the bills the system made itself (an older
// file's automatic bills), whose amounts the person did not type.
export function isAutomaticRow(bill: Pick<ChecklistBill, 'id' | 'is_auto_generated'>, cardBills?: ReadonlySet<Id>): boolean {
  return bill.is_auto_generated === 1 || isCardPaymentRow(bill, cardBills);
}
