// The comparison chart's drawing. Its lines, grid and pointer handling come
// with the shared projection chart; until then only the row under it shows.
import type { Milestone } from '../../answers';
import { formatMonthLong } from '../../format/months';
import type { ChartPoint, IndexWindow, SandboxSeries } from './harvest';

export interface ComparisonPlotProps {
  live: ChartPoint[] | null;
  months: string[];
  series: SandboxSeries[];
  milestones: Milestone[];
  zoomed: boolean;
  shownWindow: IndexWindow;
  onZoom: (window: IndexWindow | null) => void;
  onPanLeft: () => void;
  onPanRight: () => void;
  panLeftDisabled: boolean;
  panRightDisabled: boolean;
  showPan: boolean;
}

export function ComparisonPlot(props: ComparisonPlotProps) {
  const { months, zoomed, onZoom, showPan } = props;
  return (
    <div className="harvest-plot-foot">
      <span className="harvest-span">{formatMonthLong(months[0])} – {formatMonthLong(months[months.length - 1])}</span>
      {zoomed && <button type="button" className="btn btn-ghost btn-sm" onClick={() => onZoom(null)}>× Reset zoom</button>}
      {showPan && (
        <span className="harvest-pan">
          <button type="button" className="icon-button" disabled={props.panLeftDisabled} onClick={props.onPanLeft}>‹</button>
          <button type="button" className="icon-button" disabled={props.panRightDisabled} onClick={props.onPanRight}>›</button>
        </span>
      )}
      <span className="harvest-hint">Drag to zoom in</span>
    </div>
  );
}
