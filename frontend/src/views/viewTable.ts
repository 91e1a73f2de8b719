// The nine views, by the id of their sidebar entry. The frame is handed this
// table when the page starts, so the frame never imports a view.
import type { ViewTable } from '../shell/AppShell';
import { AccountsView } from './accounts/AccountsView';
import { BillsView } from './bills/BillsView';
import { CashFlowView } from './cashflow/CashFlowView';
import { DashboardView } from './dashboard/DashboardView';
import { EventsView } from './events/EventsView';
import { HarvestView } from './harvest/HarvestView';
import { IncomeView } from './income/IncomeView';
import { SettingsView } from './settings/SettingsView';
import { PruneView } from './prune/PruneView';

export const viewTable: ViewTable = {
  dashboard: DashboardView,
  harvest: HarvestView,
  strategy: PruneView,
  income: IncomeView,
  events: EventsView,
  settings: SettingsView,
  accounts: AccountsView,
  bills: BillsView,
  cashflow: CashFlowView,
};
