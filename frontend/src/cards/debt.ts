// Credit cards and lines of credit: the accounts that carry debt (what is
// owed is stored as a positive balance), and the card payments the
// projection works out itself rather than taking a bill's amount.
import type { Account, Bill } from '../answers';

export function isDebtType(type: string): boolean {
  return type === 'credit_card' || type === 'line_of_credit';
}

// What a card or line of credit owes, as the forecast opens it: the stored
// balance's size, whatever its sign (a stored negative is owed too; the
// forecast holds no credit on a debt account). Any other account owes nothing.
export function owedOf(account: Pick<Account, 'type' | 'current_balance'>): number {
  return isDebtType(account.type) ? Math.abs(account.current_balance ?? 0) : 0;
}

// The balance the forecast opens an account at: minus what a card or line
// owes, any other account's stored balance.
export function openingBalance(account: Pick<Account, 'type' | 'current_balance'>): number {
  return isDebtType(account.type) ? -owedOf(account) : account.current_balance;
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

// A card's (or a line of credit's) payment bill: the back end decides which
// bill that is, by the one rule its commands, the planner and the mode switch
// use, and its list of bills marks it (`is_payment_bill`); the page reads the
// mark and never decides it again.
export function isCardPaymentBill(bill: Pick<Bill, 'is_payment_bill'>): boolean {
  return bill.is_payment_bill === true;
}

export function cardPaymentBillIds(bills: readonly Bill[]): Set<number> {
  return new Set(bills.filter(isCardPaymentBill).map((b) => b.id));
}
