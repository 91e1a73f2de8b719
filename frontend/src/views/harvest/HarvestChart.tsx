// "Compare Plans": the live net worth and every sandbox's on one chart, with
// pills that hide and show lines (never the last shown one). The chart keeps
// the pills' state and the zoom; a zoom belongs to the live data, range and
// pan offset it was made on and lapses as soon as any of them changes.
import { useState } from 'react';
import type { Milestone } from '../../answers';
import { Spinner } from '../../widgets/misc';
import { ComparisonPlot } from './ComparisonPlot';
import {
  LIVE_COLOR, LIVE_KEY, cutPoints, seriesKey, toggleHidden, visibleWindow, type ChartPoint, type IndexWindow,
  type Range, type SandboxSeries,
} from './harvest';

export interface HarvestChartProps {
  live: ChartPoint[];
  series: SandboxSeries[];
  projecting: boolean;
  range: Range;
  offset: number;
  milestones: Milestone[];
  onPanLeft: () => void;
  onPanRight: () => void;
  panLeftDisabled: boolean;
  panRightDisabled: boolean;
  showPan: boolean;
}

const NO_DATA = 'Select a scenario — projection runs automatically';

interface Zoom {
  live: ChartPoint[];
  range: Range;
  offset: number;
  window: IndexWindow;
}

export function HarvestChart(props: HarvestChartProps) {
  const { live, series, projecting, range, offset } = props;
  const [hidden, setHidden] = useState<ReadonlySet<string>>(() => new Set());
  const [zoom, setZoom] = useState<Zoom | null>(null);

  if (live.length === 0 && projecting) return <div className="harvest-chart-empty"><Spinner /></div>;
  if (live.length < 2) return <div className="harvest-chart-empty">{NO_DATA}</div>;

  const withData = series.filter((s) => s.points.length > 0);
  const keys = [LIVE_KEY, ...withData.map((s) => seriesKey(s.id))];
  const shown = (key: string) => !hidden.has(key);
  const activeZoom = zoom && zoom.live === live && zoom.range === range && zoom.offset === offset ? zoom.window : null;
  const rangeWindow = visibleWindow(live.length, range, offset, null);
  const window = visibleWindow(live.length, range, offset, activeZoom);

  const pills = (
    <div className="harvest-pills">
      <Pill label="Live" color={LIVE_COLOR} active={shown(LIVE_KEY)} onClick={() => setHidden(toggleHidden(hidden, LIVE_KEY, keys))} />
      {withData.map((s) => {
        const key = seriesKey(s.id);
        return <Pill key={key} label={s.label} color={s.color} active={shown(key)} onClick={() => setHidden(toggleHidden(hidden, key, keys))} />;
      })}
    </div>
  );

  if (!keys.some(shown)) {
    return (
      <div className="harvest-chart">
        {pills}
        <div className="harvest-chart-empty">Select at least one chart</div>
      </div>
    );
  }

  const visibleLive = cutPoints(live, window);
  const visibleSeries = withData.filter((s) => shown(seriesKey(s.id))).map((s) => ({ ...s, points: cutPoints(s.points, window) }));

  return (
    <div className="harvest-chart">
      {pills}
      <ComparisonPlot
        live={shown(LIVE_KEY) ? visibleLive : null}
        months={visibleLive.map((p) => p.month)}
        series={visibleSeries}
        milestones={props.milestones}
        zoomed={activeZoom !== null}
        onZoom={(w) => setZoom(w && { live, range, offset, window: { start: w.start - rangeWindow.start, end: w.end - rangeWindow.start } })}
        shownWindow={window}
        onPanLeft={props.onPanLeft}
        onPanRight={props.onPanRight}
        panLeftDisabled={props.panLeftDisabled}
        panRightDisabled={props.panRightDisabled}
        showPan={props.showPan}
      />
    </div>
  );
}

function Pill({ label, color, active, onClick }: { label: string; color: string; active: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      className={`harvest-pill${active ? ' is-active' : ''}`}
      style={active ? { borderColor: color, background: color, color: '#fff' } : { borderColor: color, color }}
      aria-pressed={active}
      onClick={onClick}
    >
      {label}
    </button>
  );
}
