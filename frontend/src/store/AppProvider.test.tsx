// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Api, makeApiError } from '../api';
import type { Account, Bill, Projection, Scenario, Settings } from '../answers';
import { AppShell } from '../shell/AppShell';
import { AppProvider, useApp, type AppContextValue, type StoreApi } from './AppProvider';

type Answer = unknown | Error;

// A back end whose four boot lists answer from `lists`; a value that is an
// Error rejects.
// The answers are partial rows, handed over as the answer types they stand for.
function fakeApi(lists: { settings?: Answer; accounts?: Answer; scenarios?: Answer; bills?: Answer } = {}) {
  const answer = <T,>(v: Answer): Promise<T> => (v instanceof Error ? Promise.reject(v) : Promise.resolve(v as T));
  return {
    getSettings: vi.fn(() => answer<Settings>(lists.settings ?? { id: 1 })),
    listAccounts: vi.fn(() => answer<Account[]>(lists.accounts ?? [])),
    listScenarios: vi.fn(() => answer<Scenario[]>(lists.scenarios ?? [])),
    listBills: vi.fn(() => answer<Bill[]>(lists.bills ?? [])),
    runProjection: vi.fn<(req?: unknown) => Promise<Projection>>(() => answer<Projection>({ months: {} })),
  } satisfies StoreApi;
}

let store: AppContextValue;
function Probe() {
  store = useApp();
  return null;
}

function mount(api: StoreApi) {
  return render(
    <AppProvider api={api}>
      <Probe />
      <AppShell views={{}} />
    </AppProvider>,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the boot load', () => {
  it('loads the four lists at once and leaves the boot screen', async () => {
    const account = { id: 4, name: 'Checking', type: 'checking', current_balance: 5 };
    const api = fakeApi({ accounts: [account], bills: [{ id: 2 }] });
    mount(api);
    expect(store.loading).toBe(true);
    expect(screen.getByRole('progressbar')).toBeTruthy();
    for (const f of [api.getSettings, api.listAccounts, api.listScenarios, api.listBills]) expect(f).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(store).toMatchObject({ loading: false, settings: { id: 1 }, accounts: [account], bills: [{ id: 2 }], bootError: null });
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(screen.getByRole('navigation')).toBeTruthy();
  });

  it('waits 250 + 400 + 550 ms for a back end that answers the fourth attempt', async () => {
    const api = fakeApi();
    let calls = 0;
    api.listScenarios.mockImplementation(() => (++calls <= 3 ? Promise.reject(makeApiError('open db: busy')) : Promise.resolve([])));
    mount(api);
    await act(() => vi.advanceTimersByTimeAsync(1199));
    expect(store.loading).toBe(true);
    expect(calls).toBe(3);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(calls).toBe(4);
    expect(store.loading).toBe(false);
    expect(store.bootError).toBeNull();
  });

  it('after the 21st failure logs the error and shows it with a way to try again, never the welcome', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const api = fakeApi({ settings: makeApiError('open db: schema version 9 is newer than this version of Tillora') });
    mount(api);
    await act(() => vi.advanceTimersByTimeAsync(17_749));
    expect(store.loading).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(api.getSettings).toHaveBeenCalledTimes(21);
    expect(logged).toHaveBeenCalledWith('Boot failed after retries:', expect.objectContaining({ code: 'error' }));
    expect(store).toMatchObject({ loading: false, settings: null, accounts: [] });
    expect(screen.getByRole('alert').textContent).toContain('open db: schema version 9 is newer than this version of Tillora');
    expect(screen.queryByText('Welcome to Tillora')).toBeNull();
    expect(screen.queryByRole('navigation')).toBeNull();

    // The database becomes readable; "Try again" boots afresh.
    api.getSettings.mockImplementation(() => Promise.resolve({ id: 1 } as Settings));
    act(() => screen.getByRole('button', { name: 'Try again' }).click());
    expect(store.loading).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(store).toMatchObject({ loading: false, bootError: null, settings: { id: 1 } });
    expect(screen.getByRole('navigation')).toBeTruthy();
  });

  it('shows a lasting problem at once, in the back end\'s words, and "Try again" boots afresh', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const words = 'The data file /home/ann/tillora.db is damaged: it cannot be read as a database (file is not a database).';
    const api = fakeApi({ settings: makeApiError(words, 'data_file_damaged') });
    mount(api);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(api.getSettings).toHaveBeenCalledTimes(1);
    expect(logged).toHaveBeenCalledWith('Boot failed:', expect.objectContaining({ code: 'data_file_damaged' }));
    expect(store).toMatchObject({ loading: false, bootError: { message: words, code: 'data_file_damaged' } });
    const alert = screen.getByRole('alert');
    expect(alert.querySelector('h1')?.textContent).toBe('Your data file is damaged');
    expect(alert.textContent).toContain(words);

    api.getSettings.mockImplementation(() => Promise.resolve({ id: 1 } as Settings));
    act(() => screen.getByRole('button', { name: 'Try again' }).click());
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(api.getSettings).toHaveBeenCalledTimes(2);
    expect(screen.getByRole('navigation')).toBeTruthy();
  });

  it('offers no "Try again" when only a restart can help', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const api = fakeApi({ settings: makeApiError('Set HOME, then quit and start Tillora again.', 'data_path_unknown') });
    mount(api);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('alert').textContent).toContain('start Tillora again');
    expect(screen.queryByRole('button', { name: 'Try again' })).toBeNull();
  });

  it('ignores answers that arrive after the provider went away', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const api = fakeApi({ accounts: new Error('not yet') });
    const view = mount(api);
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(api.listAccounts).toHaveBeenCalledTimes(1);
    expect(logged).not.toHaveBeenCalled();
  });
});

describe('store actions', () => {
  async function booted(api = fakeApi()) {
    mount(api);
    await act(() => vi.advanceTimersByTimeAsync(0));
    return api;
  }

  it('runProjection keeps the last good projection when one fails, and never rejects', async () => {
    const api = await booted();
    const good = { start_month: '2026-01-01', months: {} } as Projection;
    api.runProjection.mockResolvedValueOnce(good).mockRejectedValueOnce(makeApiError('load projection: broken'));
    let pending!: Promise<void>;
    act(() => {
      pending = store.runProjection();
    });
    expect(store.projecting).toBe(true);
    await act(() => pending);
    expect(api.runProjection).toHaveBeenLastCalledWith({ bills_applied: 'debt_payments' });
    expect(store).toMatchObject({ projection: good, projecting: false });
    await act(() => store.runProjection({ start_month: '2026-02-01' }));
    expect(api.runProjection).toHaveBeenLastCalledWith({ bills_applied: 'debt_payments', start_month: '2026-02-01' });
    expect(store).toMatchObject({ projection: good, projecting: false, projectionError: 'load projection: broken' });
  });

  it('refreshWorld reloads the lists then projects; a failed load rejects to the caller', async () => {
    const api = await booted();
    api.listBills.mockResolvedValueOnce([{ id: 8 } as Bill]);
    await act(() => store.refreshWorld());
    expect(store.bills).toEqual([{ id: 8 }]);
    expect(api.runProjection).toHaveBeenCalledWith({ bills_applied: 'debt_payments' });
    api.listAccounts.mockRejectedValueOnce(makeApiError('list_accounts: sqlite: disk I/O error'));
    await act(() => expect(store.refreshWorld()).rejects.toThrow('list_accounts: sqlite: disk I/O error'));
  });

  it('keeps the newest request\'s answer when an older projection or reload is answered after it', async () => {
    const api = await booted();
    const settle: Array<() => void> = [];
    const later = <T,>(value: T) => new Promise<T>((resolve) => settle.push(() => resolve(value)));
    const before = { start_month: '2026-01-01', months: { '2026-01-01': 'before' } } as unknown as Projection;
    const after = { start_month: '2026-01-01', months: { '2026-01-01': 'after' } } as unknown as Projection;
    api.runProjection.mockReturnValueOnce(later(before)).mockReturnValueOnce(later(after));
    let first!: Promise<void>;
    let second!: Promise<void>;
    act(() => {
      first = store.runProjection();
      second = store.runProjection();
    });
    await act(async () => {
      settle[1]();
      await second;
    });
    expect(store).toMatchObject({ projection: after, projecting: false });
    await act(async () => {
      settle[0]();
      await first;
    });
    expect(store.projection).toEqual(after);

    settle.length = 0;
    api.listBills.mockReturnValueOnce(later([{ id: 1 } as Bill])).mockReturnValueOnce(later([{ id: 2 } as Bill]));
    let stale!: Promise<void>;
    let fresh!: Promise<void>;
    act(() => {
      stale = store.refreshWorld();
      fresh = store.refreshWorld();
    });
    await act(async () => {
      settle[1]();
      await fresh;
    });
    await act(async () => {
      settle[0]();
      await stale;
    });
    expect(store.bills).toEqual([{ id: 2 }]);
  });

  it('a save whose answer is the row costs the projection only, and the bills when they show its payment', async () => {
    const checking = { id: 4, name: 'Checking', current_balance: 5 } as Account;
    const card = { id: 6, name: 'Card', current_balance: 300 } as Account;
    const api = await booted(fakeApi({ accounts: [checking, card], bills: [{ id: 2, pay_to_account_id: 6 }] }));
    const reads = [api.getSettings, api.listAccounts, api.listScenarios, api.listBills, api.runProjection];
    const calls = () => reads.map((f) => f.mock.calls.length);
    const booting = calls();

    await act(() => store.savedSettings({ id: 1, projection_end_year: 2070 } as Settings));
    expect(store.settings).toEqual({ id: 1, projection_end_year: 2070 });
    expect(calls()).toEqual([booting[0], booting[1], booting[2], booting[3], booting[4] + 1]);

    await act(() => store.savedBalance({ ...checking, current_balance: 9 }));
    expect(store.accounts).toEqual([{ ...checking, current_balance: 9 }, card]);
    expect(calls()).toEqual([booting[0], booting[1], booting[2], booting[3], booting[4] + 2]);

    api.listBills.mockResolvedValueOnce([{ id: 2, pay_to_account_id: 6, display_amount: 25 } as Bill]);
    await act(() => store.savedBalance({ ...card, current_balance: 250 }));
    expect(store.accounts).toEqual([{ ...checking, current_balance: 9 }, { ...card, current_balance: 250 }]);
    expect(store.bills).toEqual([{ id: 2, pay_to_account_id: 6, display_amount: 25 }]);
    expect(calls()).toEqual([booting[0], booting[1], booting[2], booting[3] + 1, booting[4] + 3]);
  });

  it('a save during a reload reads the world again, so the reload\'s older rows cannot land after it', async () => {
    const api = await booted(fakeApi({ accounts: [{ id: 4, current_balance: 5 } as Account] }));
    let settle!: () => void;
    api.listAccounts.mockReturnValueOnce(
      new Promise((resolve) => (settle = () => resolve([{ id: 4, current_balance: 5 } as Account]))),
    );
    api.listAccounts.mockResolvedValueOnce([{ id: 4, current_balance: 9 } as Account]);
    let reload!: Promise<void>;
    act(() => {
      reload = store.refreshWorld();
    });
    let saved!: Promise<void>;
    act(() => {
      saved = store.savedBalance({ id: 4, current_balance: 9 } as Account);
    });
    await act(() => saved);
    await act(async () => {
      settle();
      await reload;
    });
    expect(store.accounts).toEqual([{ id: 4, current_balance: 9 }]);
  });

  it('ensureProjection asks again only after a command that may write, a failure, or a new month', async () => {
    vi.setSystemTime(new Date(2027, 2, 15, 12));
    const api = await booted();
    const asked = () => api.runProjection.mock.calls.length;
    await act(() => store.ensureProjection());
    expect(asked()).toBe(1);
    await act(() => store.ensureProjection());
    expect(asked()).toBe(1);

    // A read sent through the page's own client leaves the forecast held, and
    // so does a POST the operation table marks as writing nothing; a write
    // (answered or refused) does not.
    const sent: string[] = [];
    vi.stubGlobal('fetch', vi.fn(async (url: string, init: RequestInit) => {
      sent.push(`${init.method} ${new URL(url).pathname}`);
      return new Response(init.method === 'GET' ? '[]' : '{"code":"error","detail":"no"}', { status: init.method === 'GET' ? 200 : 422 });
    }));
    try {
      await Api.listMilestones();
      await expect(Api.previewStrategy({ attack_order: [1] })).rejects.toThrow('no');
      await act(() => store.ensureProjection());
      expect(asked()).toBe(1);
      await expect(Api.deleteMilestone(3)).rejects.toThrow('no');
      await act(() => store.ensureProjection());
      expect(asked()).toBe(2);
      expect(sent).toEqual(['GET /milestones', 'POST /strategy/preview', 'DELETE /milestones/3']);
    } finally {
      vi.unstubAllGlobals();
    }

    api.runProjection.mockRejectedValueOnce(makeApiError('load projection: broken'));
    await act(() => store.runProjection());
    await act(() => store.ensureProjection());
    expect(asked()).toBe(4);
    vi.setSystemTime(new Date(2027, 3, 1, 12));
    await act(() => store.ensureProjection());
    expect(asked()).toBe(5);
    await act(() => store.ensureProjection());
    expect(asked()).toBe(5);
  });

  it('draws the first two years of a long forecast while the whole is on its way, never after it', async () => {
    vi.setSystemTime(new Date(2027, 2, 15, 12));
    const settle: Array<() => void> = [];
    const later = <T,>(value: T) => new Promise<T>((resolve) => settle.push(() => resolve(value)));
    const short = { start_month: '2027-03-01', months: { '2027-03-01': 'short' } } as unknown as Projection;
    const whole = { start_month: '2027-03-01', months: { '2027-03-01': 'whole' } } as unknown as Projection;
    const api = fakeApi({ settings: { id: 1, projection_end_year: 2067 } });
    await booted(api);
    api.runProjection.mockReturnValueOnce(later(whole)).mockReturnValueOnce(later(short));
    let pending!: Promise<void>;
    act(() => {
      pending = store.runProjection();
    });
    expect(api.runProjection.mock.calls.map((c) => c[0])).toEqual([
      { bills_applied: 'debt_payments' },
      { bills_applied: 'debt_payments', end_month: '2029-03-01' },
    ]);
    await act(async () => settle[1]());
    expect(store).toMatchObject({ projection: null, firstProjection: short, projecting: true });
    await act(async () => {
      settle[0]();
      await pending;
    });
    expect(store).toMatchObject({ projection: whole, firstProjection: null, projecting: false });

    // With a forecast held, or a short horizon, only the whole is asked for;
    // a first span answered after the whole is dropped.
    await act(() => store.runProjection());
    expect(api.runProjection).toHaveBeenCalledTimes(3);
    cleanup();
    const near = fakeApi({ settings: { id: 1, projection_end_year: 2029 } });
    await booted(near);
    await act(() => store.runProjection());
    expect(near.runProjection.mock.calls.map((c) => c[0])).toEqual([{ bills_applied: 'debt_payments' }]);

    cleanup();
    settle.length = 0;
    await booted(api);
    api.runProjection.mockReturnValueOnce(later(whole)).mockReturnValueOnce(later(short));
    act(() => {
      pending = store.runProjection();
    });
    await act(async () => {
      settle[0]();
      await pending;
    });
    await act(async () => settle[1]());
    expect(store).toMatchObject({ projection: whole, firstProjection: null });
  });

  it('a second notification replaces the first and stays 4,000 ms from its own showing', async () => {
    await booted();
    act(() => store.notify('Saved'));
    expect(screen.getByRole('status').textContent).toBe('✓Saved');
    await act(() => vi.advanceTimersByTimeAsync(3000));
    act(() => store.notify('Update failed: nope', 'error'));
    expect(screen.getByRole('status').textContent).toBe('✕Update failed: nope');
    await act(() => vi.advanceTimersByTimeAsync(3999));
    expect(store.notification).toEqual({ message: 'Update failed: nope', kind: 'error' });
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(store.notification).toBeNull();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it("a notification's timer goes with the provider", async () => {
    await booted();
    act(() => store.notify('Saved'));
    expect(vi.getTimerCount()).toBeGreaterThan(0);
    cleanup();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('has no sandboxes', async () => {
    await booted();
    expect(store.sandboxes).toEqual([]);
  });
});

it('useApp outside the provider fails with its message', () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  // React rethrows through a window error event, which jsdom would print.
  const quiet = (e: ErrorEvent) => e.preventDefault();
  window.addEventListener('error', quiet);
  try {
    expect(() => render(<Probe />)).toThrow('useApp must be used inside AppProvider');
  } finally {
    window.removeEventListener('error', quiet);
  }
});
