import { describe, expect, it } from 'vitest';
import { accounts, checking, fullCard, savings } from './testing/cashflowAccounts';
import { makeAccount } from './testing/rows';
import { billSourceAccount, fallbackAccount, itemAccount, transferAccounts } from './fallback';

// The projection's rule for the account an item moves money in.
describe('the account an item moves money in', () => {
  const check2 = makeAccount({ id: 8, type: 'checking' });
  const closed = makeAccount({ id: 9, type: 'savings', is_active: 0 });
  it.each([
    ['the default account when it is active', [checking, savings, check2], 2, 2],
    ['not an inactive default: the lowest-id checking account', [savings, check2, closed, checking], 9, 1],
    ['not a default of 0, which is no reference', [savings, check2, checking], 0, 1],
    ['no default: the lowest-id checking account', [check2, savings, checking], null, 1],
    ['no checking account: the lowest-id account', [fullCard, savings], null, 2],
    ['no active account: none', [closed], 9, null],
  ] as const)('%s', (_, list, defaultId, fallback) => {
    expect(fallbackAccount(list, defaultId)).toBe(fallback);
  });

  it.each([
    ['its own account', 2, 2],
    ['a reference of 0 is unset: the fallback', 0, 1],
    ['no reference: the fallback', null, 1],
    ['a reference to an account that is gone stays (and moves nothing)', 99, 99],
  ] as const)('an item uses %s', (_, ref, account) => {
    expect(itemAccount(ref, 1)).toBe(account);
  });

  it('a card never pays a bill: the fallback does; a transfer\'s destination never falls back', () => {
    expect(billSourceAccount(3, accounts, 1)).toBe(1);
    expect(billSourceAccount(2, accounts, 1)).toBe(2);
    expect(transferAccounts({ from_account_id: null, to_account_id: 0 }, 1)).toEqual({ from: 1, to: null });
    expect(transferAccounts({ from_account_id: 3, to_account_id: 2 }, 1)).toEqual({ from: 3, to: 2 });
  });
});
