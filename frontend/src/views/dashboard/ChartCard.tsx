// The Dashboard's projection card: the range buttons, the series pills and
// the chart (or its spinner while the first forecast is on its way).
import type { Account, Milestone, Projection } from '../../answers';
import { ProjectionChart, type ChartLine } from '../../chart/ProjectionChart';
import { ProjectionRefused } from '../../chart/ProjectionRefused';
import type { ProjectionRefusal } from '../../chart/refusal';
import { chartRanges } from '../../chart/range';
import { Spinner } from '../../widgets/Spinner';
import { SeriesPills } from './SeriesPills';
import type { useChartWindow } from './useChartWindow';

export interface ChartCardProps {
  accounts: readonly Account[];
  projection: Projection | null;
  projecting: boolean;
  projectionError: string | null;
  // What the refused forecast's notice says (none while it is not refused).
  refusal: ProjectionRefusal | null;
  lines: ChartLine[];
  active: string[];
  onToggleSeries: (id: string) => void;
  showNetWorth: boolean;
  chartWindow: ReturnType<typeof useChartWindow>;
  milestones: Milestone[];
  payInFull: ReadonlySet<number>;
  onMonthClick: (month: string) => void;
  onOpenSettings: () => void;
}

export function ChartCard(props: ChartCardProps) {
  const { projection, projecting, chartWindow: view } = props;
  return (
    <section className="dash-card chart-card">
      <div className="chart-card-head">
        <h2 className="dash-card-title">Projection</h2>
        <div className="chart-ranges" role="group" aria-label="Chart range">
          {chartRanges.map((r) => (
            <button
              key={r.label}
              type="button"
              className={`chart-range${r.months === view.range ? ' is-active' : ''}`}
              aria-pressed={r.months === view.range}
              onClick={() => view.chooseRange(r.months)}
            >
              {r.label}
            </button>
          ))}
        </div>
        {projecting && <Spinner size="sm" />}
      </div>
      <SeriesPills accounts={props.accounts} active={props.active} onToggle={props.onToggleSeries} showNetWorth={props.showNetWorth} />
      {!projecting && <ProjectionRefused refusal={props.refusal} onOpenSettings={props.onOpenSettings} />}
      {projecting && !projection ? (
        <div className="chart-loading"><Spinner size="lg" /></div>
      ) : props.projectionError && !projection ? null : (
        <ProjectionChart
          series={props.lines}
          months={projection?.months}
          range={view.range}
          panOffset={view.offset}
          milestones={props.milestones}
          zoom={view.zoom}
          onZoomChange={view.setZoom}
          onMonthClick={props.onMonthClick}
          onPanLeft={() => view.panBy(-1)}
          onPanRight={() => view.panBy(1)}
          panLeftDisabled={view.disabled.left}
          panRightDisabled={view.disabled.right}
          showPanArrows={view.range !== null}
          payInFullAccountIds={props.payInFull}
        />
      )}
    </section>
  );
}
