// The data of the Harvest view: its sandboxes, the live lists the editor
// needs, the milestones, the selection and the projections. None of it goes
// into the shared store, so the Dashboard's projection is never touched from
// here.
//
// Projections of the live data and of every sandbox are sent together; only
// the answers of the newest round are kept, so a slow answer of an earlier
// round never overwrites a later one.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from 'react';
import { Api } from '../../api';
import { asList, type Id, type IncomeStream, type Milestone, type Projection, type Sandbox } from '../../answers';
import { plainError } from '../../format/errors';
import { useApp } from '../../store/AppProvider';
import { copySandboxColor, netWorthPoints, newSandboxColor, type ChartPoint } from './harvest';

// The editor's live bills are the store's, read once when the page starts
// and after every change to them.
export interface Lists {
  sandboxes: Sandbox[];
  streams: IncomeStream[];
}

export interface ChartData {
  live: ChartPoint[];
  projections: Map<Id, Projection>;
}

const noChart: ChartData = { live: [], projections: new Map() };

// The chart's data: the live net worth and each sandbox's projection, from
// the newest round of projections.
function useSandboxProjections(mounted: MutableRefObject<boolean>) {
  const { notify } = useApp();
  const [chart, setChart] = useState<ChartData>(noChart);
  const [projecting, setProjecting] = useState(false);
  const rounds = useRef(0);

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
  }, [notify, mounted]);

  // Answers still on their way are dropped.
  const abandon = useCallback(() => {
    rounds.current++;
  }, []);

  // The projections shown go, and those still on their way are dropped.
  const drop = () => {
    abandon();
    setProjecting(false);
    setChart(noChart);
  };

  return { chart, projecting, projectAll, abandon, drop };
}

export function useSandboxes() {
  const [lists, setLists] = useState<Lists | null>(null);
  const [milestones, setMilestones] = useState<Milestone[]>([]);
  const [selectedId, setSelectedId] = useState<Id | null>(null);
  const selectedRef = useRef<Id | null>(null);
  selectedRef.current = selectedId;
  const listsRef = useRef<Lists | null>(null);
  const mounted = useRef(true);
  const { chart, projecting, projectAll, abandon, drop } = useSandboxProjections(mounted);

  // Loads the sandboxes and the live income streams (a list that fails keeps
  // what was shown), selects `select`, else the kept selection when it still
  // exists, else the first sandbox, and projects everything when there is
  // anything to project: the projections go out as soon as the sandboxes are
  // known, without waiting for the streams.
  const reload = useCallback(async (select?: Id | null) => {
    const previous = listsRef.current;
    const keep = <T,>(answer: Promise<T[]>, before: T[] | undefined) => answer.then(asList, () => before ?? []);
    const streamsAnswer = keep(Api.listAllIncomeStreams(), previous?.streams);
    const sandboxes = await keep(Api.listSandboxes(), previous?.sandboxes);
    if (!mounted.current) return;
    if (sandboxes.length > 0) void projectAll(sandboxes);
    const streams = await streamsAnswer;
    if (!mounted.current) return;
    const next = { sandboxes, streams };
    listsRef.current = next;
    setLists(next);
    const wanted = select === undefined ? selectedRef.current : select;
    const chosen = sandboxes.find((s) => s.id === wanted) ?? sandboxes[0] ?? null;
    setSelectedId(chosen?.id ?? null);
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
      abandon();
    };
  }, [reload, abandon]);

  const sandboxes = lists?.sandboxes ?? [];
  const selected = sandboxes.find((s) => s.id === selectedId) ?? null;
  const actions = useSandboxActions({ sandboxes, selected, reload, drop, clearSelection: () => setSelectedId(null) });
  const reloadAll = useCallback(() => void reload(), [reload]);

  return {
    lists, sandboxes, selected, selectedId, setSelectedId, milestones, chart, projecting, reloadAll, ...actions,
  };
}

interface SandboxActionsInput {
  sandboxes: readonly Sandbox[];
  selected: Sandbox | null;
  reload: (select?: Id | null) => Promise<void>;
  drop: () => void;
  clearSelection: () => void;
}

// Creating, renaming, duplicating and deleting a sandbox; each reloads the
// lists and selects the sandbox it leaves.
function useSandboxActions({ sandboxes, selected, reload, drop, clearSelection }: SandboxActionsInput) {
  const { notify } = useApp();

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
    if (!selected) return;
    try {
      await Api.deleteSandbox(selected.id);
    } catch (error) {
      notify(`Delete failed — ${plainError(error)}`, 'error');
      return;
    }
    drop();
    clearSelection();
    await reload(null);
  };

  return { create, rename, duplicate, remove };
}
