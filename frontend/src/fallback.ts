// The account an item moves money in, as the projection picks it: an item's
// own account reference when it is set (present and not 0), else the
// fallback account. Which account that is, the forecast answers
// (`fallback_account_ids`); the page never works it out itself. A set
// reference to an account that is gone (deleted or inactive) moves no money
// and never falls back; a bill whose own account is a credit card is paid
// from the fallback account (a card never pays a bill itself); a transfer's
// destination never falls back. A transfer whose paying account was deleted
// has no reference any more, so it is drawn from the fallback.
import type { Account, ChecklistTransfer, Id } from './answers';

export const isAccountRefSet = (ref: Id | null | undefined): ref is Id => ref !== null && ref !== undefined && ref !== 0;

// The fallback account in the forecast's answered order, or, once the account
// `gone` is deleted, the next one; none while no forecast is held.
export function fallbackAccount(order: readonly Id[] | null | undefined, gone?: Id): Id | null {
  return order?.find((id) => id !== gone) ?? null;
}

// The account an item's reference stands for: its own when set, else the fallback.
export function itemAccount(ref: Id | null | undefined, fallback: Id | null): Id | null {
  return isAccountRefSet(ref) ? ref : fallback;
}

// The account a bill is paid from.
export function billSourceAccount(ref: Id | null | undefined, accounts: readonly Account[], fallback: Id | null): Id | null {
  const source = itemAccount(ref, fallback);
  return accounts.some((a) => a.id === source && a.type === 'credit_card') ? fallback : source;
}

export function transferAccounts(
  t: Pick<ChecklistTransfer, 'from_account_id' | 'to_account_id'>, fallback: Id | null,
): { from: Id | null; to: Id | null } {
  return { from: itemAccount(t.from_account_id, fallback), to: isAccountRefSet(t.to_account_id) ? t.to_account_id : null };
}
