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
// mode full or minimum, or a line of credit paid interest only.
export function isComputedCardBill(bill: Pick<Bill, 'pay_to_account_id'>, accounts: readonly Account[]): boolean {
  const to = accounts.find((a) => a.id === bill.pay_to_account_id);
  if (!to) return false;
  if (to.type === 'credit_card') return to.cc_payment_type === 'full' || to.cc_payment_type === 'minimum';
  return to.type === 'line_of_credit' && to.loc_payment_type === 'interest_only';
}
