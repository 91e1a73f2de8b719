// Owns the shared store: loads it when the page starts, and hands the state
// and the reload actions to every component below it through `AppContext`.
import { createContext, useCallback, useContext, useEffect, useMemo, useReducer, useRef, type ReactNode } from 'react';
import { Api } from '../api';
import { asList } from '../answers';
import {
  appReducer, initialState, type Account, type AppState, type InitialData, type NotificationKind, type Settings,
  type StoreApi,
} from './appState';
import { errorMessage } from '../format/errors';
import { bootErrorCode, bootWithRetries, isLastingBootError } from './boot';
import { useStoreProjection } from './useStoreProjection';

export type { StoreApi } from './appState';

export const NOTIFY_MS = 4000;

export interface AppContextValue extends AppState {
  // The store keeps no sandboxes; views that ask for them get this empty list.
  sandboxes: readonly never[];
  runProjection(req?: Record<string, unknown>): Promise<void>;
  // Asks for the forecast only when the one held (or on its way) may be out
  // of date: a command that may write was sent since it was asked, the month
  // turned, or it failed.
  ensureProjection(): Promise<void>;
  refreshWorld(): Promise<void>;
  refreshSettings(): Promise<void>;
  refreshAccounts(): Promise<void>;
  refreshScenarios(): Promise<void>;
  refreshBills(): Promise<void>;
  // After a write whose answer is the whole row the store keeps (the
  // settings, an account after a balance update): the row goes in as
  // answered and only the projection is asked again, and the bills for an
  // account that bills pay into, since they show the payment it needs.
  savedSettings(settings: Settings): Promise<void>;
  savedBalance(account: Account): Promise<void>;
  setView(view: string): void;
  notify(message: string, kind?: NotificationKind): void;
  // Starts the boot load again after it failed (inside the shell the
  // database's start-up is looked at again first).
  retryBoot(): void;
}

export const AppContext = createContext<AppContextValue | null>(null);

export function useApp(): AppContextValue {
  const value = useContext(AppContext);
  if (!value) throw new Error('useApp must be used inside AppProvider');
  return value;
}

async function loadWorld(api: StoreApi): Promise<InitialData> {
  const [settings, accounts, scenarios, bills] = await Promise.all([
    api.getSettings(),
    api.listAccounts(),
    api.listScenarios(),
    api.listBills(),
  ]);
  return {
    settings: settings ?? null,
    accounts: asList(accounts),
    scenarios: asList(scenarios),
    bills: asList(bills),
  };
}

const emptySandboxes: readonly never[] = Object.freeze([]);


export interface AppProviderProps {
  children: ReactNode;
  api?: StoreApi;
}

export function AppProvider({ children, api = Api }: AppProviderProps) {
  const [state, dispatch] = useReducer(appReducer, initialState);
  const bootRun = useRef(0);
  const notifyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const boot = useCallback(() => {
    const run = ++bootRun.current;
    const cancelled = () => run !== bootRun.current;
    void bootWithRetries(() => loadWorld(api), { cancelled }).then((outcome) => {
      if (outcome.ok) {
        dispatch({ type: 'SET_INITIAL', data: outcome.value });
      } else if (!('cancelled' in outcome)) {
        console.error(isLastingBootError(outcome.error) ? 'Boot failed:' : 'Boot failed after retries:', outcome.error);
        dispatch({ type: 'BOOT_FAILED', error: { message: errorMessage(outcome.error), code: bootErrorCode(outcome.error) } });
      }
    });
  }, [api]);

  useEffect(() => {
    boot();
    return () => {
      // Answers of a boot that outlives the provider are ignored.
      bootRun.current++;
    };
  }, [boot]);

  // A notification shown when the provider goes hides with it: its timer
  // goes too (and only then, not when the boot runs again).
  useEffect(
    () => () => {
      if (notifyTimer.current) clearTimeout(notifyTimer.current);
    },
    [],
  );

  const retryBoot = useCallback(() => {
    dispatch({ type: 'BOOT_RETRY' });
    boot();
  }, [boot]);

  const { runProjection, ensureProjection } = useStoreProjection(api, state, dispatch);

  const worldRun = useRef(0);
  const worldLoads = useRef(0);
  const refreshWorld = useCallback(async () => {
    const run = ++worldRun.current;
    worldLoads.current++;
    let data: InitialData;
    try {
      data = await loadWorld(api);
    } finally {
      worldLoads.current--;
    }
    if (run !== worldRun.current) return;
    dispatch({ type: 'SET_INITIAL', data });
    void runProjection({});
  }, [api, runProjection]);

  const refreshSettings = useCallback(async () => {
    dispatch({ type: 'SET_SETTINGS', settings: (await api.getSettings()) ?? null });
  }, [api]);
  const refreshAccounts = useCallback(async () => {
    dispatch({ type: 'SET_ACCOUNTS', accounts: asList(await api.listAccounts()) });
  }, [api]);
  const refreshScenarios = useCallback(async () => {
    dispatch({ type: 'SET_SCENARIOS', scenarios: asList(await api.listScenarios()) });
  }, [api]);
  const refreshBills = useCallback(async () => {
    dispatch({ type: 'SET_BILLS', bills: asList(await api.listBills()) });
  }, [api]);

  // A reload sent before the write may answer after it with the older row;
  // while one is under way the whole world is read again instead.
  const savedSettings = useCallback(
    async (settings: Settings) => {
      if (worldLoads.current > 0) return refreshWorld();
      dispatch({ type: 'SET_SETTINGS', settings });
      void runProjection({});
    },
    [refreshWorld, runProjection],
  );
  const billsRef = useRef(state.bills);
  billsRef.current = state.bills;
  const savedBalance = useCallback(
    async (account: Account) => {
      if (worldLoads.current > 0) return refreshWorld();
      dispatch({ type: 'PUT_ACCOUNT', account });
      void runProjection({});
      if (billsRef.current.some((b) => b.pay_to_account_id === account.id)) await refreshBills();
    },
    [refreshWorld, runProjection, refreshBills],
  );

  const setView = useCallback((view: string) => dispatch({ type: 'SET_VIEW', view }), []);

  const notify = useCallback((message: string, kind: NotificationKind = 'success') => {
    if (notifyTimer.current) clearTimeout(notifyTimer.current);
    dispatch({ type: 'NOTIFY', message, kind });
    notifyTimer.current = setTimeout(() => {
      notifyTimer.current = null;
      dispatch({ type: 'CLEAR_NOTIFY' });
    }, NOTIFY_MS);
  }, []);

  const value = useMemo<AppContextValue>(
    () => ({
      ...state,
      sandboxes: emptySandboxes,
      runProjection,
      ensureProjection,
      refreshWorld,
      refreshSettings,
      refreshAccounts,
      refreshScenarios,
      refreshBills,
      savedSettings,
      savedBalance,
      setView,
      notify,
      retryBoot,
    }),
    [state, runProjection, ensureProjection, refreshWorld, refreshSettings, refreshAccounts, refreshScenarios, refreshBills, savedSettings,
      savedBalance, setView, notify, retryBoot],
  );

  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}
