import { describe, expect, it } from 'vitest';
import { makeAccount, makeBill, makeProjection, makeSettings } from '../testing/rows';
import { appReducer, initialState, type AppAction, type AppState, type Projection } from './appState';

const projection = (month: string): Projection => makeProjection({ [month]: {} });

describe('appReducer', () => {
  it('starts loading on the Dashboard with nothing stored', () => {
    expect(initialState).toMatchObject({
      settings: null, accounts: [], scenarios: [], bills: [], projection: null, projectionError: null,
      projecting: false, activeView: 'dashboard', notification: null, loading: true,
    });
  });

  it('SET_INITIAL merges the loaded lists and ends loading', () => {
    const accounts = [makeAccount({ id: 1, name: 'Checking', type: 'checking', current_balance: 10 })];
    const s = appReducer({ ...initialState, activeView: 'bills' }, { type: 'SET_INITIAL', data: { accounts, settings: makeSettings({ id: 1 }) } });
    expect(s).toMatchObject({ accounts, settings: { id: 1 }, bills: [], loading: false, activeView: 'bills' });
  });

  it('a failed projection keeps the last good one and ends projecting', () => {
    const good = projection('2026-01-01');
    let s = appReducer(initialState, { type: 'SET_PROJECTING' });
    s = appReducer(s, { type: 'SET_PROJECTION', projection: good });
    expect(s).toMatchObject({ projection: good, projecting: false, projectionError: null });
    s = appReducer(appReducer(s, { type: 'SET_PROJECTING' }), { type: 'SET_PROJECTION_ERROR', message: 'load projection: x' });
    expect(s).toMatchObject({ projection: good, projecting: false, projectionError: 'load projection: x' });
    s = appReducer(s, { type: 'SET_PROJECTION', projection: projection('2026-02-01') });
    expect(s.projectionError).toBeNull();
  });

  it.each<[AppAction, Partial<AppState>]>([
    [{ type: 'SET_VIEW', view: 'harvest' }, { activeView: 'harvest' }],
    [{ type: 'NOTIFY', message: 'Saved', kind: 'success' }, { notification: { message: 'Saved', kind: 'success' } }],
    [{ type: 'SET_BILLS', bills: [makeBill({ id: 9 })] }, { bills: [makeBill({ id: 9 })] }],
    [{ type: 'BOOT_FAILED', error: { message: 'open db: x', code: 'error' } }, { loading: false, bootError: { message: 'open db: x', code: 'error' } }],
  ])('%j', (action, expected) => {
    expect(appReducer(initialState, action)).toMatchObject(expected);
  });

  it('clearing ends the notification; a retried boot loads again', () => {
    const open: AppState = { ...initialState, notification: { message: 'm', kind: 'error' } };
    expect(appReducer(open, { type: 'CLEAR_NOTIFY' }).notification).toBeNull();
    const failed = appReducer(initialState, { type: 'BOOT_FAILED', error: { message: 'm', code: null } });
    expect(appReducer(failed, { type: 'BOOT_RETRY' })).toMatchObject({ loading: true, bootError: null });
    expect(appReducer(failed, { type: 'SET_INITIAL', data: {} })).toMatchObject({ loading: false, bootError: null });
  });

  it('an unknown action leaves the state as it was', () => {
    expect(appReducer(initialState, { type: 'NOPE' } as unknown as AppAction)).toBe(initialState);
  });
});
