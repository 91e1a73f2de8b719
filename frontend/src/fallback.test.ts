import { describe, expect, it } from 'vitest';
import { accounts } from './testing/cashflowAccounts';
import { billSourceAccount, fallbackAccount, itemAccount, transferAccounts } from './fallback';

// The projection's rule for the account an item moves money in; which
// account is the fallback is the forecast's answer, taken as it is.
describe('the account an item moves money in', () => {
  it.each([
    ['the first account of the answered order', [5, 1, 2], undefined, 5],
    ['once that account is gone, the next', [5, 1, 2], 5, 1],
    ['another account gone changes nothing', [5, 1, 2], 1, 5],
    ['the last account gone: none', [5], 5, null],
    ['no accounts: none', [], undefined, null],
    ['no forecast held: none', undefined, undefined, null],
  ] as const)('%s', (_, order, gone, fallback) => {
    expect(fallbackAccount(order, gone)).toBe(fallback);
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
