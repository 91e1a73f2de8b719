// Harvest: what-if sandboxes over the live data, each projected beside the
// live forecast on one chart. The view keeps its sandboxes, the live lists
// the editor needs, the projections and the chart's range and pan offset;
// none of it goes into the shared store, so the Dashboard's projection is
// never touched from here.
//
// Projections of the live data and of every sandbox are sent together; only
// the answers of the newest round are kept, so a slow answer of an earlier
// round never overwrites a later one.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Api } from '../../api';
import {
  asList, type Bill, type Id, type IncomeStream, type Milestone, type Projection, type Sandbox,
} from '../../answers';
import { chartRanges, clampOffset, maxPanOffset, pannedOffset, rangeText, type Range } from '../../chart/range';
import { useApp } from '../../store/AppProvider';
import { plainError } from '../../format/errors';
import { HelpBlock } from '../../shell/HelpBlock';
import { readStorage, writeStorage } from '../../storage';
import { ConfirmDialog } from '../../widgets/overlays';
import { Spinner } from '../../widgets/Spinner';
import type { ViewProps } from '../../shell/viewProps';
import { HarvestChart } from './HarvestChart';
import {
  RANGE_KEY, chartMilestones, copySandboxColor, netWorthPoints, newSandboxColor, parseRange, sandboxSeries,
  type ChartPoint,
} from './harvest';
import { SandboxEditor } from './SandboxEditor';
import { SandboxSidebar, SandboxTitleBar } from './SandboxList';
import '../../widgets/page.css';
import './harvest.css';

interface Lists {
  sandboxes: Sandbox[];
  streams: IncomeStream[];
  bills: Bill[];
}

interface ChartData {
  live: ChartPoint[];
  projections: Map<Id, Projection>;
}

const noChart: ChartData = { live: [], projections: new Map() };

function HarvestHelp() {
  return (
    <HelpBlock viewKey="harvest">
      <p>
        <strong>Harvest</strong> lets you build "what if" scenarios without touching your live forecast. Create a
        scenario, model changes like stopping income, adding a pension, or new expenses, then compare the chart lines
        side by side.
      </p>
      <p>
        <strong>Stop income</strong> — model retirement or a career change by cutting off a salary at a specific
        month. <strong>Add new income</strong> — layer in Social Security, a pension, or part-time work with its own
        COLA rate. <strong>Stop expenses</strong> / <strong>Add new expenses</strong> work the same way for the bills
        side.
      </p>
      <p>
        Use the <strong>Compare Plans</strong> chart to toggle scenarios on and off. When you've found the future you
        want, make those few changes yourself on the Income, Bills and Events pages, and your Dashboard will follow.
      </p>
    </HelpBlock>
  );
}

export function HarvestView(_: ViewProps) {
  const { accounts, notify } = useApp();
  const [lists, setLists] = useState<Lists | null>(null);
  const [milestones, setMilestones] = useState<Milestone[]>([]);
  const [selectedId, setSelectedId] = useState<Id | null>(null);
  const [chart, setChart] = useState<ChartData>(noChart);
  const [projecting, setProjecting] = useState(false);
  const [range, setRange] = useState<Range>(() => parseRange(readStorage(RANGE_KEY)));
  const [offset, setOffset] = useState(0);
  const [duplicating, setDuplicating] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);

  const selectedRef = useRef<Id | null>(null);
  selectedRef.current = selectedId;
  const listsRef = useRef<Lists | null>(null);
  const rounds = useRef(0);
  const mounted = useRef(true);

  const projectAll = useCallback(async (sandboxes: readonly Sandbox[]) => {
    const round = ++rounds.current;
    setProjecting(true);
    try {
      const [live, ...each] = await Promise.all([
        // The chart draws net worth alone: no bill's amounts are asked for.
        Api.runProjection({ bills_applied: 'none' }),
        ...sandboxes.map((s) => Api.runProjection({ sandbox_id: s.id, bills_applied: 'none' })),
      ]);
      if (round !== rounds.current) return;
      setChart({ live: netWorthPoints(live), projections: new Map(sandboxes.map((s, i) => [s.id, each[i]])) });
    } catch (error) {
      if (round === rounds.current) notify(`Projection failed: ${plainError(error)}`, 'error');
    } finally {
      if (round === rounds.current && mounted.current) setProjecting(false);
    }
  }, [notify]);

  // Loads the three lists (a list that fails keeps what was shown), selects
  // `select`, else the kept selection when it still exists, else the first
  // sandbox, and projects everything when there is anything to project.
  const reload = useCallback(async (select?: Id | null) => {
    const previous = listsRef.current;
    const keep = <T,>(answer: Promise<T[]>, before: T[] | undefined) => answer.then(asList, () => before ?? []);
    const [sandboxes, streams, bills] = await Promise.all([
      keep(Api.listSandboxes(), previous?.sandboxes),
      keep(Api.listAllIncomeStreams(), previous?.streams),
      keep(Api.listBills(), previous?.bills),
    ]);
    if (!mounted.current) return;
    const next = { sandboxes, streams, bills };
    listsRef.current = next;
    setLists(next);
    const wanted = select === undefined ? selectedRef.current : select;
    const chosen = sandboxes.find((s) => s.id === wanted) ?? sandboxes[0] ?? null;
    setSelectedId(chosen?.id ?? null);
    if (sandboxes.length > 0) void projectAll(sandboxes);
  }, [projectAll]);

  useEffect(() => {
    mounted.current = true;
    void reload();
    Api.listMilestones().then(
      (m) => mounted.current && setMilestones(asList(m)),
      () => undefined,
    );
    return () => {
      mounted.current = false;
      rounds.current++;
    };
  }, [reload]);

  const sandboxes = lists?.sandboxes ?? [];
  const selected = sandboxes.find((s) => s.id === selectedId) ?? null;
  const series = useMemo(() => sandboxSeries(sandboxes, chart.projections), [sandboxes, chart.projections]);
  const shownMilestones = useMemo(() => chartMilestones(milestones, selectedId), [milestones, selectedId]);
  const liveCount = chart.live.length;
  const shownOffset = clampOffset(offset, liveCount, range);

  const chooseRange = (months: Range) => {
    writeStorage(RANGE_KEY, rangeText(months));
    setRange(months);
    setOffset(0);
  };
  const pan = (direction: -1 | 1) => setOffset(pannedOffset(shownOffset, direction, liveCount, range));

  const select = (id: Id) => {
    if (id !== selectedId) setDuplicating(false);
    setSelectedId(id);
  };

  const create = async (label: string) => {
    const made = await Api.createSandbox({ label, color: newSandboxColor(sandboxes) });
    await reload(made.id);
  };

  const rename = async (label: string) => {
    if (!selected) return;
    await Api.updateSandbox(selected.id, { label });
    void reload();
  };

  const duplicate = async (label: string) => {
    if (!selected) return;
    const copy = await Api.duplicateSandbox(selected.id, { label, color: copySandboxColor(sandboxes) });
    await reload(copy.id);
    notify(`"${copy.label}" created`);
  };

  const remove = async () => {
    setConfirmDelete(false);
    if (!selected) return;
    try {
      await Api.deleteSandbox(selected.id);
    } catch (error) {
      notify(`Delete failed — ${plainError(error)}`, 'error');
      return;
    }
    rounds.current++;
    setProjecting(false);
    setSelectedId(null);
    setChart(noChart);
    await reload(null);
  };

  const editorChanged = useCallback(() => void reload(), [reload]);

  if (lists === null) {
    return (
      <div className="harvest">
        <h1 className="harvest-title">Harvest</h1>
        <Spinner />
      </div>
    );
  }

  return (
    <div className="harvest">
      <header className="harvest-header">
        <h1 className="harvest-title">Harvest</h1>
        <p className="harvest-intro">
          Model your financial future — retirement, career changes, major life events. Each scenario is a what-if:
          nothing here changes your real forecast.
        </p>
      </header>
      <HarvestHelp />

      <section className="harvest-card harvest-chart-card">
        <header className="harvest-card-head">
          <h2 className="harvest-card-title">
            Compare Plans
            {projecting && <Spinner size="sm" />}
          </h2>
          <div className="harvest-ranges" role="group" aria-label="Chart range">
            {chartRanges.map((r) => (
              <button
                key={r.label}
                type="button"
                className={`harvest-range${r.months === range ? ' is-active' : ''}`}
                aria-pressed={r.months === range}
                onClick={() => chooseRange(r.months)}
              >
                {r.label}
              </button>
            ))}
          </div>
        </header>
        <HarvestChart
          live={chart.live}
          series={series}
          projecting={projecting}
          range={range}
          offset={shownOffset}
          milestones={shownMilestones}
          onPanLeft={() => pan(-1)}
          onPanRight={() => pan(1)}
          panLeftDisabled={shownOffset <= 0}
          panRightDisabled={shownOffset >= maxPanOffset(liveCount, range)}
          showPan={range !== null}
        />
      </section>

      {selected && (
        <SandboxTitleBar
          key={selected.id}
          sandbox={selected}
          onRename={rename}
          onDuplicate={duplicate}
          onDelete={() => setConfirmDelete(true)}
          duplicating={duplicating}
          setDuplicating={setDuplicating}
        />
      )}

      <div className="harvest-columns">
        <SandboxSidebar
          sandboxes={sandboxes}
          selectedId={selectedId}
          onSelect={select}
          onDuplicate={(id) => {
            select(id);
            setDuplicating(true);
          }}
          onCreate={create}
        />
        <div className="harvest-main">
          {selected ? (
            <SandboxEditor
              key={selected.id}
              sandbox={selected}
              accounts={accounts}
              liveStreams={lists.streams}
              liveBills={lists.bills}
              onChange={editorChanged}
            />
          ) : (
            <p className="harvest-muted harvest-none">Select a scenario or create a new one.</p>
          )}
        </div>
      </div>

      {confirmDelete && selected && (
        <ConfirmDialog
          message={`Delete "${selected.label}"? This removes all scenario data.`}
          onConfirm={() => void remove()}
          onCancel={() => setConfirmDelete(false)}
        />
      )}
    </div>
  );
}
