// @vitest-environment jsdom
import { cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Api } from '../../api';
import type { StatementWindow } from '../../answers';
import { makeAccount, makeBill } from '../../testing/rows';
import { useTilePaid } from './useAccountTiles';

const checking = makeAccount({ id: 1, type: 'checking' });
const visa = makeAccount({ id: 7, type: 'credit_card' });
const line = makeAccount({ id: 8, type: 'line_of_credit' });
const bills = [
  makeBill({ id: 30, pay_to_account_id: 7, is_payment_bill: true }),
  makeBill({ id: 31, pay_to_account_id: 8, is_payment_bill: true }),
  makeBill({ id: 32, pay_to_account_id: 1 }),
];
// Account 7's payment (bill 30) ticked, keeping 412.50; account 8's (bill 31) open with a statement of 90.
const windowOf = (id: number, ticked = id === 7): StatementWindow => (id === 7
  ? { bill_id: 30, paid_this_month: ticked, m1_amount: 412.5, m2_amount: null }
  : { bill_id: 31, paid_this_month: false, m1_amount: 90, m2_amount: null });

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('useTilePaid', () => {
  it("gives what each ticked payment kept from the paying tiles' windows, never reading the month's checklist", async () => {
    const windows = vi.spyOn(Api, 'getStatementWindow').mockImplementation(async (id) => windowOf(id));
    const thisMonth = vi.spyOn(Api, 'getThisMonth');
    const { result } = renderHook(() => useTilePaid([checking, visa, line], bills));
    await waitFor(() => expect(result.current.get(30)).toBe(412.5));
    expect([...result.current.keys()]).toEqual([30]);
    expect(windows.mock.calls.map(([id]) => id).sort()).toEqual([7, 8]);
    expect(thisMonth).not.toHaveBeenCalled();
  });

  it('asks nothing when no tile pays through a bill', async () => {
    const windows = vi.spyOn(Api, 'getStatementWindow');
    const { result } = renderHook(() => useTilePaid([checking], bills));
    await new Promise((r) => setTimeout(r, 20));
    expect(windows).not.toHaveBeenCalled();
    expect(result.current.size).toBe(0);
  });

  it('reads again when the bills change, dropping a tick that is gone', async () => {
    let ticked = true;
    vi.spyOn(Api, 'getStatementWindow').mockImplementation(async (id) => windowOf(id, ticked));
    const { result, rerender } = renderHook(({ list }) => useTilePaid([visa], list), { initialProps: { list: bills } });
    await waitFor(() => expect(result.current.get(30)).toBe(412.5));
    ticked = false;
    rerender({ list: [...bills] });
    await waitFor(() => expect(result.current.size).toBe(0));
  });
});
