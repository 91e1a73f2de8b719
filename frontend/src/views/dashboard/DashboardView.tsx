// The Dashboard. While nothing is stored (no accounts, no projection
// running) it is the first-run welcome, which leads to Accounts. Its tiles,
// chart and balance table are built on the projection and arrive with their
// own work; until then the view's area stays empty.
import { useApp } from '../../store/AppProvider';
import { WelcomeOverlay } from '../../shell/WelcomeOverlay';
import type { ViewProps } from '../../shell/viewProps';

export function DashboardView({ navigateTo }: ViewProps) {
  const { accounts, projecting } = useApp();
  if (accounts.length === 0 && !projecting) return <WelcomeOverlay onGetStarted={() => navigateTo('accounts')} />;
  return null;
}
