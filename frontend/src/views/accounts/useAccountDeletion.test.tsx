// @vitest-environment jsdom
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Api } from '../../api';
import { AppProvider, useApp, type StoreApi } from '../../store/AppProvider';
import { makeAccount, makeBill, makeProjection, makeSettings } from '../../testing/rows';
import { useAccountDeletion } from './useAccountDeletion';

vi.mock('../../api', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../api')>();
  return {
    ...real,
    Api: {
      ...real.Api,
      listBills: vi.fn(),
      listAllIncomeStreams: vi.fn(),
      listOneTimeIncome: vi.fn(),
      listOneTimeExpenses: vi.fn(),
      listOneTimeTransfers: vi.fn(),
      getStrategyConfig: vi.fn(),
      runProjection: vi.fn(),
      deleteAccount: vi.fn(),
    },
  };
});

const api = vi.mocked(Api);
const checking = makeAccount({ id: 1, name: 'Checking', type: 'checking' });
const savings = makeAccount({ id: 2, name: 'Savings', type: 'savings' });
const store = {
  getSettings: vi.fn(async () => makeSettings({ default_account_id: 2 })),
  listAccounts: vi.fn(async () => [checking, savings]),
  listScenarios: async () => [],
  listBills: async () => [],
  runProjection: async () => makeProjection({}),
} satisfies StoreApi;

async function renderData() {
  const wrapper = ({ children }: { children: ReactNode }) => <AppProvider api={store}>{children}</AppProvider>;
  const hook = renderHook(() => ({ deletion: useAccountDeletion(), app: useApp() }), { wrapper });
  await waitFor(() => expect(hook.result.current.app.accounts).toHaveLength(2));
  return hook.result;
}

beforeEach(() => {
  api.listBills.mockResolvedValue([makeBill({ id: 7, label: 'Rent', pay_from_account_id: 1 })]);
  api.listAllIncomeStreams.mockResolvedValue([]);
  api.listOneTimeIncome.mockResolvedValue([]);
  api.listOneTimeExpenses.mockResolvedValue([]);
  api.listOneTimeTransfers.mockResolvedValue([]);
  api.getStrategyConfig.mockResolvedValue(null);
  // The default account (savings) first, as the back end answers it.
  api.runProjection.mockResolvedValue(makeProjection({}, { fallback_account_ids: [2, 1] }));
  api.deleteAccount.mockResolvedValue(null);
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('the delete question', () => {
  it('lists what uses the account from lists read fresh at the click', async () => {
    const result = await renderData();
    await act(() => result.current.deletion.askDelete(checking));
    const pending = result.current.deletion.deleting;
    expect(pending?.account).toBe(checking);
    expect(pending?.question.groups.flatMap((g) => g.labels)).toEqual(['Rent']);
    expect(pending?.question.plan).toBeNull();
    // Savings, the account the forecast answers first, pays what has no account.
    expect(pending?.question.replacesFallback).toBe(false);
    expect(result.current.deletion.deleting?.question.replacement?.name).toBe('Savings');
  });

  it('names the applied Prune plan that names the account', async () => {
    api.getStrategyConfig.mockResolvedValue({ attack_order: [1], monthly_budget: 500, applied_at: '2026-12-01', debt_free_month: null });
    const result = await renderData();
    await act(() => result.current.deletion.askDelete(checking));
    expect(result.current.deletion.deleting?.question.plan).toMatch(/^The applied Prune plan names it/);
  });

  // Without the whole list nothing is asked, so nothing can be deleted.
  it.each([
    ['listBills'], ['listAllIncomeStreams'], ['listOneTimeIncome'], ['listOneTimeExpenses'], ['listOneTimeTransfers'],
    ['getStrategyConfig'], ['runProjection'],
  ] as const)('asks nothing when %s cannot be read, and says why', async (read) => {
    api[read].mockRejectedValue(new Error('the list could not be read'));
    const result = await renderData();
    await act(() => result.current.deletion.askDelete(checking));
    expect(result.current.deletion.deleting).toBeNull();
    expect(result.current.app.notification).toEqual({ message: 'The list could not be read.', kind: 'error' });
    expect(api.deleteAccount).not.toHaveBeenCalled();
  });

  it('a refused delete closes the question, says why and claims no deletion', async () => {
    api.deleteAccount.mockRejectedValue(new Error('busy'));
    const result = await renderData();
    await act(() => result.current.deletion.askDelete(checking));
    const reloads = store.listAccounts.mock.calls.length;
    await act(() => result.current.deletion.confirmDelete(result.current.deletion.deleting!));
    expect(result.current.deletion.deleting).toBeNull();
    expect(result.current.app.notification).toEqual({ message: 'Busy.', kind: 'error' });
    expect(store.listAccounts.mock.calls.length).toBe(reloads);
  });
});
