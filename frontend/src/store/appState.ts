// The interface's shared store: what every view shares (settings, the
// account, scenario and bill lists, the last live projection, the shown view
// and the notification). Views keep everything else in
// their own state. Every change goes through `appReducer`, one action kind
// each; an unknown action leaves the state as it was.

import type { ApiMethods } from '../api';
import type { Account, Bill, Projection, Scenario, Settings } from '../answers';

export type { Account, Bill, Projection, Scenario, Settings } from '../answers';

// The back-end calls the store makes; the `Api` object in the application.
export type StoreApi = Pick<ApiMethods, 'getSettings' | 'listAccounts' | 'listScenarios' | 'listBills' | 'runProjection'>;

export type NotificationKind = 'success' | 'error';

export interface AppState {
  settings: Settings | null;
  accounts: Account[];
  scenarios: Scenario[];
  bills: Bill[];
  projection: Projection | null;
  // While the page's first forecast is on its way, its first span (the
  // months it starts with) when that came first: the Dashboard draws it, and
  // nothing else reads it, so nothing shows a figure it would change.
  firstProjection: Projection | null;
  projectionError: string | null;
  projecting: boolean;
  activeView: string;
  notification: { message: string; kind: NotificationKind } | null;
  loading: boolean;
  // The failure that ended the boot (every attempt failed, or one failed in a
  // way no retry can mend): its message and the back end's code. While it is
  // set the shell shows an error screen instead of an empty interface.
  bootError: BootError | null;
}

export interface BootError {
  message: string;
  code: string | null;
}

export const initialState: AppState = {
  settings: null,
  accounts: [],
  scenarios: [],
  bills: [],
  projection: null,
  firstProjection: null,
  projectionError: null,
  projecting: false,
  activeView: 'dashboard',
  notification: null,
  loading: true,
  bootError: null,
};

export type InitialData = Partial<Pick<AppState, 'settings' | 'accounts' | 'scenarios' | 'bills'>>;

export type AppAction =
  | { type: 'SET_INITIAL'; data: InitialData }
  | { type: 'BOOT_FAILED'; error: BootError }
  | { type: 'BOOT_RETRY' }
  | { type: 'SET_SETTINGS'; settings: Settings | null }
  | { type: 'SET_ACCOUNTS'; accounts: Account[] }
  | { type: 'PUT_ACCOUNT'; account: Account }
  | { type: 'SET_SCENARIOS'; scenarios: Scenario[] }
  | { type: 'SET_BILLS'; bills: Bill[] }
  | { type: 'SET_PROJECTION'; projection: Projection | null }
  // The first span of a forecast whose whole horizon is still to come.
  | { type: 'SET_FIRST_PROJECTION'; projection: Projection }
  | { type: 'SET_PROJECTION_ERROR'; message: string }
  | { type: 'SET_PROJECTING' }
  | { type: 'SET_VIEW'; view: string }
  | { type: 'NOTIFY'; message: string; kind: NotificationKind }
  | { type: 'CLEAR_NOTIFY' };

export function appReducer(state: AppState, action: AppAction): AppState {
  switch (action.type) {
    case 'SET_INITIAL':
      return { ...state, ...action.data, loading: false, bootError: null };
    case 'BOOT_FAILED':
      return { ...state, loading: false, bootError: action.error };
    case 'BOOT_RETRY':
      return { ...state, loading: true, bootError: null };
    case 'SET_SETTINGS':
      return { ...state, settings: action.settings };
    case 'SET_ACCOUNTS':
      return { ...state, accounts: action.accounts };
    case 'PUT_ACCOUNT':
      // A balance update moves no account in the list's order.
      return { ...state, accounts: state.accounts.map((a) => (a.id === action.account.id ? action.account : a)) };
    case 'SET_SCENARIOS':
      return { ...state, scenarios: action.scenarios };
    case 'SET_BILLS':
      return { ...state, bills: action.bills };
    case 'SET_PROJECTION':
      return { ...state, projection: action.projection, firstProjection: null, projectionError: null, projecting: false };
    case 'SET_FIRST_PROJECTION':
      return state.projection ? state : { ...state, firstProjection: action.projection };
    case 'SET_PROJECTION_ERROR':
      return { ...state, firstProjection: null, projectionError: action.message, projecting: false };
    case 'SET_PROJECTING':
      return { ...state, projecting: true };
    case 'SET_VIEW':
      return { ...state, activeView: action.view };
    case 'NOTIFY':
      return { ...state, notification: { message: action.message, kind: action.kind } };
    case 'CLEAR_NOTIFY':
      return { ...state, notification: null };
    default:
      return state;
  }
}
