// One-time income, expenses and transfers as both the Events view and the
// Cash Flow editors send and show them; each adds its own fields and texts.
import type { Account, OneTimeTransfer } from '../answers';
import { parseIntOrNull } from '../format/money';
import { readAmount, readLabel } from '../format/inputRules';

// What every one-time item sends: its label, its typed amount and its month
// key (an edit that leaves the month as it is sends no month at all). The
// amount is sent only once `itemReasons` passes.
export function itemFields(label: string, amountText: string, plannedMonth: string) {
  return { label, amount: readAmount(amountText).value ?? 0, planned_month: plannedMonth };
}

// Why a one-time item cannot be saved yet: a label and an amount of 0 or
// more are required.
export function itemReasons(label: string, amountText: string): { label: string | null; amount: string | null } {
  return { label: readLabel(label).reason, amount: readAmount(amountText).reason };
}

// A transfer's two accounts from the selects' values (empty for none).
export function transferAccounts(from: string, to: string) {
  return { from_account_id: parseIntOrNull(from), to_account_id: parseIntOrNull(to) };
}

// Why a transfer's accounts (the selects' values, empty for none) cannot be
// stored: money that leaves must arrive somewhere, so the receiving account
// is always chosen (the commands would store a transfer without one, and the
// forecast would take its amount out of the paying account alone), and the
// two sides are two accounts. The paying account may be left to the default
// account unless `bothRequired`.
export function transferAccountsReason(from: string, to: string, bothRequired: boolean): string | null {
  if (bothRequired && (from === '' || to === '')) return 'Choose both accounts';
  if (to === '') return 'Choose the account the money goes to';
  return from === to ? 'Choose two different accounts' : null;
}

// "Checking → Savings": a transfer's accounts by name, "—" for none or for an
// account no longer listed.
export function routeText(
  t: Pick<OneTimeTransfer, 'from_account_id' | 'to_account_id'>,
  accounts: readonly Account[],
): string {
  const name = (id: number | null) => accounts.find((a) => a.id === id)?.name ?? '—';
  return `${name(t.from_account_id)} → ${name(t.to_account_id)}`;
}
