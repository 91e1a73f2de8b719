// @vitest-environment jsdom
// The chart keeps only the newest round of projections: an earlier round that
// answers late, or a round still on its way when its sandbox is deleted,
// never replaces what is shown.
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Api } from '../../api';
import type { Projection, Sandbox } from '../../answers';
import { AppContext, type AppContextValue } from '../../store/AppProvider';
import { makeProjection, makeSandbox } from '../../testing/rows';
import { useSandboxes } from './useSandboxes';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

// Every projection asked for, answered when the test says.
function projections() {
  const asked: { answer: (p: Projection) => void }[] = [];
  vi.spyOn(Api, 'runProjection').mockImplementation(() => new Promise((resolve) => asked.push({ answer: resolve })));
  return asked;
}

// A round of two projections (the live one, then sandbox 3's), answered with
// net worth `worth` in one month.
const answerRound = async (round: { answer: (p: Projection) => void }[], worth: number) => {
  await act(async () => {
    for (const p of round) p.answer(makeProjection({ '2027-03-01': { net_worth: worth } }));
  });
};

function mount(listed: () => Sandbox[], streams: () => Promise<never[]> = async () => []) {
  vi.spyOn(Api, 'listSandboxes').mockImplementation(async () => listed());
  vi.spyOn(Api, 'listAllIncomeStreams').mockImplementation(streams);
  vi.spyOn(Api, 'listMilestones').mockResolvedValue([]);
  const store = { accounts: [], notify: vi.fn() } as unknown as AppContextValue;
  const wrapper = ({ children }: { children: ReactNode }) => <AppContext.Provider value={store}>{children}</AppContext.Provider>;
  return renderHook(() => useSandboxes(), { wrapper });
}

const netWorth = (hook: ReturnType<typeof mount>) => hook.result.current.chart.live.map((p) => p.value);

describe('useSandboxes', () => {
  it('projects as soon as the sandboxes are listed, and reads the bills from the store alone', async () => {
    const asked = projections();
    const listBills = vi.spyOn(Api, 'listBills');
    // The live streams have not answered yet.
    const hook = mount(() => [makeSandbox({ id: 3 })], () => new Promise(() => undefined));
    await waitFor(() => expect(asked).toHaveLength(2));
    expect(hook.result.current.lists).toBeNull();
    expect(listBills).not.toHaveBeenCalled();
  });

  it('an earlier round answering before or after a later one changes neither the chart nor the spinner', async () => {
    const asked = projections();
    const hook = mount(() => [makeSandbox({ id: 3 })]);
    await waitFor(() => expect(asked).toHaveLength(2));
    for (const total of [4, 6]) {
      act(() => hook.result.current.reloadAll());
      await waitFor(() => expect(asked).toHaveLength(total));
    }
    const round = (n: number) => asked.slice(2 * n, 2 * n + 2);

    await answerRound(round(0), 100);
    expect(netWorth(hook)).toEqual([]);
    expect(hook.result.current.projecting).toBe(true);
    await answerRound(round(2), 300);
    expect(netWorth(hook)).toEqual([300]);
    expect(hook.result.current.projecting).toBe(false);
    await answerRound(round(1), 200);
    expect(netWorth(hook)).toEqual([300]);
    expect(hook.result.current.chart.projections.get(3)?.months['2027-03-01'].net_worth).toBe(300);
  });

  it('a deleted sandbox\'s projections still on their way are dropped', async () => {
    const asked = projections();
    let listed = [makeSandbox({ id: 3 })];
    vi.spyOn(Api, 'deleteSandbox').mockImplementation(async () => {
      listed = [];
      return null;
    });
    const hook = mount(() => listed);
    await waitFor(() => expect(asked).toHaveLength(2));
    await waitFor(() => expect(hook.result.current.selected?.id).toBe(3));

    await act(() => hook.result.current.remove());
    expect(hook.result.current.selected).toBeNull();
    expect(hook.result.current.projecting).toBe(false);
    await answerRound(asked, 100);
    expect(netWorth(hook)).toEqual([]);
    expect(hook.result.current.chart.projections.size).toBe(0);
    // Nothing is left to project.
    expect(asked).toHaveLength(2);
  });
});
