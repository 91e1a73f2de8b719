// The Dashboard's preferences in local storage. Values are texts; lists are
// JSON lists of ids as texts. Storage that fails reads as nothing stored.
import { idListText, readStorage, writeStorage } from '../../storage';

export const prefKeys = {
  range: 'dashboard_chart_range',
  activeSeries: 'dashboard_active_series',
  showNetWorth: 'dashboard_show_net_worth',
  statusAccounts: 'dashboard_status_accounts',
  tableColumns: 'dashboard_table_columns',
  hiddenColumns: 'dashboard_table_hidden_columns',
} as const;

export type PrefKey = (typeof prefKeys)[keyof typeof prefKeys];

export const readPref = (key: PrefKey): string | null => readStorage(key);
export const writePref = (key: PrefKey, value: string): void => writeStorage(key, value);
export const writeListPref = (key: PrefKey, ids: readonly string[]): void => writeStorage(key, idListText(ids));
