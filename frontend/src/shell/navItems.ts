// The sidebar's navigation entries in their order; Settings stands apart at
// the sidebar's foot.

export interface NavItem {
  id: string;
  label: string;
  icon: string;
}

export const navItems: readonly NavItem[] = [
  { id: 'dashboard', label: 'Dashboard', icon: '◈' },
  { id: 'cashflow', label: 'Cash Flow', icon: '☑' },
  { id: 'accounts', label: 'Accounts', icon: '◉' },
  { id: 'income', label: 'Income', icon: '↑' },
  { id: 'bills', label: 'Bills', icon: '↓' },
  { id: 'events', label: 'Events', icon: '◇' },
  { id: 'strategy', label: 'Prune', icon: '✂' },
  { id: 'harvest', label: 'Harvest', icon: '🌾' },
];

export const settingsNavItem: NavItem = { id: 'settings', label: 'Settings', icon: '⚙' };

export type ViewId =
  | 'dashboard' | 'cashflow' | 'accounts' | 'income' | 'bills' | 'events' | 'strategy' | 'harvest' | 'settings';

const viewIds = new Set<string>([...navItems.map((n) => n.id), settingsNavItem.id]);

// The view the main area shows for a store's `activeView`: an unknown id
// shows the Dashboard.
export function shownView(activeView: string): ViewId {
  return viewIds.has(activeView) ? (activeView as ViewId) : 'dashboard';
}
