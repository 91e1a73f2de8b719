// The Dashboard: the chosen accounts' real balances, the projection's chart
// with its range, panning and zoom, and the month-end balance table that
// follows the chart. A click on a chart point or a table row opens that
// month in Cash Flow. While nothing is stored (no accounts, no projection
// running) it is the first-run welcome, which leads to Accounts.
//
// The view owns the range, the pan offset, the zoom window and the chosen
// series (its hooks); the preferences are kept in local storage as well.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { projectionRefusal } from '../../chart/refusal';
import { currentMonthKey } from '../../format/months';
import { HelpBlock } from '../../shell/HelpBlock';
import { WelcomeOverlay } from '../../shell/WelcomeOverlay';
import type { ViewProps } from '../../shell/viewProps';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { EmptyState } from '../../widgets/EmptyState';
import { SectionHeader } from '../../widgets/SectionHeader';
import { AccountTiles } from './AccountTiles';
import { BalanceTable } from './BalanceTable';
import { ChartCard } from './ChartCard';
import { chartLines, NET_WORTH, tableMonths } from './series';
import { useChartWindow } from './useChartWindow';
import { useDashboardSeries } from './useDashboardSeries';
import { useLiveMilestones } from './useLiveMilestones';
import { useTableProjection } from './useTableProjection';
import './dashboard.css';

export function DashboardView({ navigateTo }: ViewProps) {
  const { accounts, bills, settings, projection: whole, firstProjection, projectionError, projecting, runProjection, ensureProjection, refreshWorld } = useApp();
  // The chart and the table draw the first span of the first forecast while
  // the whole horizon is on its way; the tiles wait for the whole.
  const projection = whole ?? firstProjection;
  const series = useDashboardSeries(accounts);
  const milestones = useLiveMilestones();

  // Once per showing: the projection, asked again only when something may
  // have changed since the one the page holds.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void ensureProjection();
  }, [ensureProjection]);

  const openMonth = useCallback((month: string) => navigateTo('cashflow', { month }), [navigateTo]);

  const lines = useMemo(
    () => chartLines(series.active.length > 0 ? series.active : [NET_WORTH], projection, accounts),
    [series.active, projection, accounts],
  );
  const referenceMonths = useMemo(() => lines[0].points.map((p) => p.month), [lines]);
  const chartWindow = useChartWindow(referenceMonths);
  const payInFull = useMemo(
    () => new Set(accounts.filter((a) => a.cc_payment_type === 'full').map((a) => a.id)),
    [accounts],
  );

  const currentMonth = currentMonthKey();
  const { zoom, offset } = chartWindow;
  const tableProjection = useTableProjection(projection);
  const windowMonths = tableMonths(chartWindow.pan, tableProjection, currentMonth);
  // The current rows stay unless a zoom or a pan shows only later months.
  const showCurrent = !((zoom !== null || offset > 0) && windowMonths.length > 0 && windowMonths[0] > currentMonth);
  // The window's months count by content: the list is built anew every render.
  const windowKey = windowMonths.join();
  const tableRows = useMemo(
    () => ({ months: tableProjection?.months ?? null, windowMonths, showCurrent }),
    [tableProjection, windowKey, showCurrent],
  );
  const { showNetWorth, toggleNetWorth } = series;
  const balanceTable = useMemo(
    () => (
      <BalanceTable
        accounts={accounts}
        bills={bills}
        months={tableRows.months}
        currentMonth={currentMonth}
        windowMonths={tableRows.windowMonths}
        showCurrent={tableRows.showCurrent}
        onMonthClick={openMonth}
        showNetWorth={showNetWorth}
        onToggleNetWorth={toggleNetWorth}
      />
    ),
    [accounts, bills, tableRows, currentMonth, openMonth, showNetWorth, toggleNetWorth],
  );

  // No accounts means the welcome whether or not a projection is running, so
  // an empty file never flashes the dashboard's skeleton.
  if (accounts.length === 0) return <WelcomeOverlay onGetStarted={() => navigateTo('accounts', { add: true })} />;

  const firstMonth = projection ? Object.values(projection.months)[0] : undefined;
  const scenario = firstMonth?.active_scenario_name;

  return (
    <div className="dashboard">
      <header className="dash-header">
        <div>
          <h1 className="dash-title">Dashboard</h1>
          <p className="dash-subtitle">{scenario ? `Scenario: ${scenario}` : 'Live forecast'}</p>
        </div>
        <Button variant="secondary" icon="↺" onClick={() => void runProjection({})} disabled={projecting}>
          {projecting ? 'Running…' : 'Refresh'}
        </Button>
      </header>

      <HelpBlock viewKey="dashboard">
        <p>The <strong>account tiles</strong> at the top show your real balances. Click any tile to update a balance — do this weekly to keep your forecast grounded in reality.</p>
        <p>The <strong>projection chart</strong> shows how your accounts trend over time based on your income, bills, and events. Use the range buttons to zoom out, or drag directly on the chart to zoom into any period. Click a point to jump to that month's Cash Flow detail.</p>
        <p>The <strong>Account balances table</strong> below the chart shows month-end closing balances. Click any row to open Cash Flow for that month. The table range follows the chart's 1Y / 2Y / 5Y / 10Y / All selector.</p>
      </HelpBlock>

      <AccountTiles accounts={accounts} bills={bills} projection={whole} onUpdated={() => void refreshWorld().catch(() => undefined)} />

      <ChartCard
        accounts={accounts}
        projection={projection}
        projecting={projecting}
        projectionError={projectionError}
        refusal={projectionRefusal(projectionError, settings, currentMonth)}
        lines={lines}
        active={series.active}
        onToggleSeries={series.toggle}
        showNetWorth={showNetWorth}
        chartWindow={chartWindow}
        milestones={milestones}
        payInFull={payInFull}
        onMonthClick={openMonth}
        onOpenSettings={() => navigateTo('settings')}
      />

      {accounts.length === 0 ? (
        <>
          <SectionHeader title="Account balances" />
          <EmptyState icon="🌱" title="Your garden is waiting" description="Add your first account to start tending to your finances." />
        </>
      ) : (
        balanceTable
      )}
    </div>
  );
}
