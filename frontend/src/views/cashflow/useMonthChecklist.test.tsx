// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Api } from '../../api';
import type { ThisMonth } from '../../answers';
import { makeThisMonth } from '../../testing/checklist';
import { useMonthChecklist } from './useMonthChecklist';

vi.mock('../../api', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../api')>();
  return { ...real, Api: { ...real.Api, getThisMonth: vi.fn(), getAllBillSchedules: vi.fn(async () => []) } };
});

const api = vi.mocked(Api);

afterEach(() => api.getThisMonth.mockReset());

// The answers in the order the test hands them out.
function answers() {
  const pending: { month: string; resolve: (t: ThisMonth) => void; reject: (e: Error) => void }[] = [];
  api.getThisMonth.mockImplementation(((month: string) =>
    new Promise<ThisMonth>((resolve, reject) => pending.push({ month, resolve, reject }))) as typeof Api.getThisMonth);
  return pending;
}

describe('useMonthChecklist', () => {
  // A write during a month step reloads silently; the step's own answer then
  // no longer counts, so the reload's answer is the one that ends the spinner,
  // whether it answers or fails.
  it.each([
    ['answers', false],
    ['fails', true],
  ])('a silent reload during a month step that %s ends the spinner', async (_, fails) => {
    const pending = answers();
    const { result, rerender } = renderHook(({ month }) => useMonthChecklist(month), { initialProps: { month: '2027-03-01' } });
    await act(async () => pending[0].resolve(makeThisMonth('2027-03-01')));
    expect(result.current.loading).toBe(false);

    rerender({ month: '2027-04-01' });
    expect(result.current.loading).toBe(true);
    let reloaded!: Promise<void>;
    act(() => { reloaded = result.current.reload(); });
    expect(pending.map((p) => p.month)).toEqual(['2027-03-01', '2027-04-01', '2027-04-01']);
    await act(async () => pending[1].resolve(makeThisMonth('2027-04-01')));
    expect(result.current.loading).toBe(true);
    await act(async () => {
      if (fails) pending[2].reject(new Error('this_month: sqlite: disk I/O error'));
      else pending[2].resolve(makeThisMonth('2027-04-01'));
      await reloaded;
    });
    expect([result.current.loading, result.current.failed, result.current.data?.month ?? null])
      .toEqual([false, fails, fails ? null : '2027-04-01']);
  });
});
