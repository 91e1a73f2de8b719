// @vitest-environment jsdom
import { cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Api } from '../../api';
import type { StatementWindow, ThisMonth } from '../../answers';
import { makeChecklistBill } from '../../testing/checklist';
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
const month = {
  month: '2027-03-01',
  bills: [
    makeChecklistBill({ id: 30, completed: true, display_amount: 412.5 }),
    makeChecklistBill({ id: 31, completed: false, display_amount: 90 }),
    makeChecklistBill({ id: 32, completed: true, display_amount: 15 }),
  ],
} as unknown as ThisMonth;
const window = (paid: boolean): StatementWindow => ({ bill_id: 30, paid_this_month: paid, m1_amount: null, m2_amount: null });

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('useTilePaid', () => {
  it('reads the month only when a tile paid through a bill is ticked, and then gives what each tick paid', async () => {
    const windows = vi.spyOn(Api, 'getStatementWindow').mockImplementation(async (id) => window(id === 7));
    const thisMonth = vi.spyOn(Api, 'getThisMonth').mockResolvedValue(month);
    const { result } = renderHook(() => useTilePaid([checking, visa, line], bills));
    await waitFor(() => expect(result.current.get(30)).toBe(412.5));
    expect(result.current.has(31)).toBe(false);
    expect(windows.mock.calls.map(([id]) => id).sort()).toEqual([7, 8]);
    expect(thisMonth).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['no tile pays through a bill', [checking], []],
    ['no tile payment is ticked', [checking, visa, line], [7, 8]],
  ])('reads no month when %s', async (_, tiles, asked) => {
    const windows = vi.spyOn(Api, 'getStatementWindow').mockResolvedValue(window(false));
    const thisMonth = vi.spyOn(Api, 'getThisMonth').mockResolvedValue(month);
    const { result } = renderHook(() => useTilePaid(tiles, bills));
    await waitFor(() => expect(windows).toHaveBeenCalledTimes(asked.length));
    await new Promise((r) => setTimeout(r, 20));
    expect(thisMonth).not.toHaveBeenCalled();
    expect(result.current.size).toBe(0);
  });

  it('reads again when the bills change, dropping a tick that is gone', async () => {
    let ticked = true;
    vi.spyOn(Api, 'getStatementWindow').mockImplementation(async () => window(ticked));
    vi.spyOn(Api, 'getThisMonth').mockResolvedValue(month);
    const { result, rerender } = renderHook(({ list }) => useTilePaid([visa], list), { initialProps: { list: bills } });
    await waitFor(() => expect(result.current.get(30)).toBe(412.5));
    ticked = false;
    rerender({ list: [...bills] });
    await waitFor(() => expect(result.current.size).toBe(0));
  });
});
