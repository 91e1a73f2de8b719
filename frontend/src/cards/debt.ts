// Credit cards and lines of credit: the accounts that carry debt (what is
// owed is stored as a positive balance), and the card payments the
// projection works out itself rather than taking a bill's amount.
import type { Account, Bill } from '../answers';

export function isDebtType(type: string): boolean {
  return type === 'credit_card' || type === 'line_of_credit';
}

// A card whose whole statement is paid each month.
export function isPayInFullCard(account: Pick<Account, 'type' | 'cc_payment_type'>): boolean {
  return account.type === 'credit_card' && account.cc_payment_type === 'full';
}

// A bill whose amount the projection works out each month: it pays a card in
// mode full or minimum, or a line of credit paid interest only. The back end
// decides that once, with the projection's own rule, and its list of bills
// carries `computed_payment` on exactly those bills (null when the amount is
// not finite), so the page reads the decision there instead of deciding again.
// The ids of those bills, found once for a list rather than once per row.
export function computedPaymentBillIds(bills: readonly Bill[]): ReadonlySet<number> {
  return new Set(bills.filter((b) => b.computed_payment !== undefined).map((b) => b.id));
}

// A card's (or a line of credit's) own payment bill: the bill the account is
// the parent of and that pays into it. Files written by earlier versions
// store it as a user bill, so the parent reference, not the automatic flag,
// is what tells it apart; a bill stored as automatic counts as well.
export function isCardPaymentBill(bill: Pick<Bill, 'pay_to_account_id' | 'parent_account_id' | 'is_auto_generated'>): boolean {
  if (bill.is_auto_generated === 1) return true;
  return bill.parent_account_id !== null && bill.parent_account_id !== undefined && bill.parent_account_id === bill.pay_to_account_id;
}

export function cardPaymentBillIds(bills: readonly Bill[]): Set<number> {
  return new Set(bills.filter(isCardPaymentBill).map((b) => b.id));
}
