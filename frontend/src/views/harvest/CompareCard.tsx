// The Compare Plans card: the range buttons and the chart of the live net
// worth beside each sandbox's.
import { useMemo } from 'react';
import type { Id, Milestone, Sandbox } from '../../answers';
import { chartRanges } from '../../chart/range';
import { Spinner } from '../../widgets/Spinner';
import { HarvestChart } from './HarvestChart';
import { chartMilestones, sandboxSeries } from './harvest';
import { useHarvestRange } from './useHarvestRange';
import type { ChartData } from './useSandboxes';

export interface CompareCardProps {
  sandboxes: readonly Sandbox[];
  selectedId: Id | null;
  chart: ChartData;
  projecting: boolean;
  milestones: readonly Milestone[];
}

export function CompareCard({ sandboxes, selectedId, chart, projecting, milestones }: CompareCardProps) {
  const view = useHarvestRange(chart.live.length);
  const series = useMemo(() => sandboxSeries(sandboxes, chart.projections), [sandboxes, chart.projections]);
  const shownMilestones = useMemo(() => chartMilestones(milestones, selectedId), [milestones, selectedId]);
  return (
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
              className={`harvest-range${r.months === view.range ? ' is-active' : ''}`}
              aria-pressed={r.months === view.range}
              onClick={() => view.chooseRange(r.months)}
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
        range={view.range}
        offset={view.shownOffset}
        milestones={shownMilestones}
        onPanLeft={() => view.pan(-1)}
        onPanRight={() => view.pan(1)}
        panLeftDisabled={view.panLeftDisabled}
        panRightDisabled={view.panRightDisabled}
        showPan={view.range !== null}
      />
    </section>
  );
}
