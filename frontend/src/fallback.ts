// The account an item without one of its own moves money in, as the
// projection picks it: the default account when it is active, else the
// lowest-id checking account, else the lowest-id account of any type. A bill
// whose own account is a credit card is paid from this account too (a card
// never pays a bill itself).
import type { Account, Id } from './answers';

export function fallbackAccount(accounts: readonly Account[], defaultAccountId: Id | null | undefined): Id | null {
  const active = accounts.filter((a) => a.is_active !== 0);
  if (defaultAccountId != null && active.some((a) => a.id === defaultAccountId)) return defaultAccountId;
  const byId = active.slice().sort((a, b) => a.id - b.id);
  return (byId.find((a) => a.type === 'checking') ?? byId[0])?.id ?? null;
}

// The account an item's reference stands for: its own when set, else the fallback.
export function accountFor(ref: Id | null | undefined, fallback: Id | null): Id | null {
  return ref !== null && ref !== undefined && ref !== 0 ? ref : fallback;
}

// The account a bill is paid from.
export function billSource(ref: Id | null | undefined, accounts: readonly Account[], fallback: Id | null): Id | null {
  const own = accountFor(ref, fallback);
  const account = accounts.find((a) => a.id === own);
  return account?.type === 'credit_card' ? fallback : own;
}
