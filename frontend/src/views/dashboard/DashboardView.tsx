// The Dashboard: the chosen accounts' real balances, the projection's chart
// with its range, panning and zoom, and the month-end balance table that
// follows the chart. A click on a chart point or a table row opens that
// month in Cash Flow. While nothing is stored (no accounts, no projection
// running) it is the first-run welcome, which leads to Accounts.
//
// The view owns the range, the pan offset, the zoom window and the chosen
// series; the preferences are kept in local storage as well.
import { startTransition, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Api } from '../../api';
import type { Milestone } from '../../answers';
import { ProjectionChart, type ZoomWindow } from '../../chart/ProjectionChart';
import { ProjectionRefused } from '../../chart/ProjectionRefused';
import { chartRanges, pannedOffset, panStep, rangeText } from '../../chart/range';
import { currentMonthKey } from '../../format/months';
import { HelpBlock } from '../../shell/HelpBlock';
import { WelcomeOverlay } from '../../shell/WelcomeOverlay';
import type { ViewProps } from '../../shell/viewProps';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { EmptyState } from '../../widgets/EmptyState';
import { SectionHeader } from '../../widgets/SectionHeader';
import { Spinner } from '../../widgets/Spinner';
import { AccountTiles } from './AccountTiles';
import { BalanceTable } from './BalanceTable';
import { prefKeys, readPref, writeListPref, writePref } from './prefs';
import {
  chartLines, NET_WORTH, panDisabled, pannedZoom, parseRange,
  reconcileActiveSeries, tableMonths, toggleSeries, withoutNetWorth,
} from './series';
import { SeriesPills } from './SeriesPills';
import './dashboard.css';

export function DashboardView({ navigateTo }: ViewProps) {
  const { accounts, bills, projection: whole, firstProjection, projectionError, projecting, runProjection, ensureProjection, refreshWorld } = useApp();
  // The chart and the table draw the first span of the first forecast while
  // the whole horizon is on its way; the tiles wait for the whole.
  const projection = whole ?? firstProjection;
  const [range, setRange] = useState(() => parseRange(readPref(prefKeys.range)));
  const [offset, setOffset] = useState(0);
  const [zoom, setZoom] = useState<ZoomWindow | null>(null);
  const [active, setActive] = useState(() => reconcileActiveSeries(readPref(prefKeys.activeSeries), accounts).ids);
  const [showNetWorth, setShowNetWorth] = useState(() => readPref(prefKeys.showNetWorth) === 'true');
  const [milestones, setMilestones] = useState<Milestone[]>([]);

  // Once per showing: the projection, asked again only when something may
  // have changed since the one the page holds, and the live milestones.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void ensureProjection();
  }, [ensureProjection]);
  useEffect(() => {
    let live = true;
    Api.listMilestones().then(
      (list) => {
        if (live && Array.isArray(list)) setMilestones(list.filter((m) => m.sandbox_session_id === null || m.sandbox_session_id === undefined));
      },
      () => undefined, // no markers
    );
    return () => {
      live = false;
    };
  }, []);

  // The chosen series follow the account list.
  useEffect(() => {
    if (accounts.length === 0) return;
    const next = reconcileActiveSeries(readPref(prefKeys.activeSeries), accounts);
    if (next.store) writeListPref(prefKeys.activeSeries, next.ids);
    setActive(next.ids);
  }, [accounts]);

  const chooseSeries = (ids: string[]) => {
    writeListPref(prefKeys.activeSeries, ids);
    setActive(ids);
  };

  const toggleNetWorth = useCallback(() => {
    const next = !showNetWorth;
    writePref(prefKeys.showNetWorth, String(next));
    setShowNetWorth(next);
    if (!next) {
      const ids = withoutNetWorth(active);
      writeListPref(prefKeys.activeSeries, ids);
      setActive(ids);
    }
  }, [showNetWorth, active]);

  const chooseRange = (months: number | null) => {
    writePref(prefKeys.range, rangeText(months));
    setRange(months);
    setOffset(0);
    setZoom(null);
  };

  const openMonth = useCallback((month: string) => navigateTo('cashflow', { month }), [navigateTo]);
  const clearableZoom = useCallback((z: ZoomWindow | null) => setZoom(z), []);

  const lines = useMemo(() => chartLines(active.length > 0 ? active : [NET_WORTH], projection, accounts), [active, projection, accounts]);
  const referenceMonths = useMemo(() => lines[0].points.map((p) => p.month), [lines]);
  const payInFull = useMemo(
    () => new Set(accounts.filter((a) => a.cc_payment_type === 'full').map((a) => a.id)),
    [accounts],
  );

  const currentMonth = currentMonthKey();
  const pan = { zoom, offset, range, months: referenceMonths };
  const disabled = panDisabled(pan);
  // The table follows a new projection once the chart showing it has been
  // painted: on "All" its rows take longer to build and lay out than the
  // chart, which is what the eye looks for first, and started at once their
  // one long render would hold that frame back. Until then the table stays as
  // it was; a range, a pan or a zoom moves both at once.
  const [tableProjection, setTableProjection] = useState(projection);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => startTransition(() => setTableProjection(projection)), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [projection]);
  const windowMonths = tableMonths(pan, tableProjection, currentMonth);
  // The current rows stay unless a zoom or a pan shows only later months.
  const showCurrent = !((zoom !== null || offset > 0) && windowMonths.length > 0 && windowMonths[0] > currentMonth);
  // The window's months count by content: the list is built anew every render.
  const windowKey = windowMonths.join();
  const tableRows = useMemo(
    () => ({ months: tableProjection?.months ?? null, windowMonths, showCurrent }),
    [tableProjection, windowKey, showCurrent],
  );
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

  const panBy = (direction: -1 | 1) => {
    if (zoom) setZoom(pannedZoom(zoom, direction, panStep(range), referenceMonths));
    else setOffset((o) => pannedOffset(o, direction, referenceMonths.length, range));
  };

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

      <section className="dash-card chart-card">
        <div className="chart-card-head">
          <h2 className="dash-card-title">Projection</h2>
          <div className="chart-ranges" role="group" aria-label="Chart range">
            {chartRanges.map((r) => (
              <button
                key={r.label}
                type="button"
                className={`chart-range${r.months === range ? ' is-active' : ''}`}
                aria-pressed={r.months === range}
                onClick={() => chooseRange(r.months)}
              >
                {r.label}
              </button>
            ))}
          </div>
          {projecting && <Spinner size="sm" />}
        </div>
        <SeriesPills accounts={accounts} active={active} onToggle={(id) => chooseSeries(toggleSeries(active, id))} showNetWorth={showNetWorth} />
        {!projecting && <ProjectionRefused onOpenSettings={() => navigateTo('settings')} />}
        {projecting && !projection ? (
          <div className="chart-loading"><Spinner size="lg" /></div>
        ) : projectionError && !projection ? null : (
          <ProjectionChart
            series={lines}
            months={projection?.months}
            range={range}
            panOffset={offset}
            milestones={milestones}
            zoom={zoom}
            onZoomChange={clearableZoom}
            onMonthClick={openMonth}
            onPanLeft={() => panBy(-1)}
            onPanRight={() => panBy(1)}
            panLeftDisabled={disabled.left}
            panRightDisabled={disabled.right}
            showPanArrows={range !== null}
            payInFullAccountIds={payInFull}
          />
        )}
      </section>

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
