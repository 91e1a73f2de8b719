// "Compare Plans": the live net worth and every sandbox's on the shared
// projection chart in Harvest's look, with pills that hide and show lines
// (never the last shown one). It keeps the pills' state and the zoom; a zoom
// belongs to the live data, range and pan offset it was made on and lapses as
// soon as any of them changes.
import { useCallback, useMemo, useState } from 'react';
import type { Milestone } from '../../answers';
import type { ZoomWindow } from '../../chart/geometry';
import { ProjectionChart, type ChartLine } from '../../chart/ProjectionChart';
import { Spinner } from '../../widgets/Spinner';
import {
  LIVE_COLOR, LIVE_KEY, NO_PROJECTION_TEXT, comparisonLook, liveLineStyle, sandboxLineStyle, seriesKey, toggleHidden,
  visibleWindow, zoomFromSpan, zoomMonths, type ChartPoint, type IndexWindow, type SandboxSeries,
} from './harvest';
import type { Range } from '../../chart/range';
import { pillColors } from '../../chart/colors';
import { useDocumentTheme } from '../../chart/useDocumentTheme';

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

interface Zoom {
  live: ChartPoint[];
  range: Range;
  offset: number;
  window: IndexWindow;
}

function Pill({ label, color, active, onClick }: { label: string; color: string; active: boolean; onClick: () => void }) {
  const theme = useDocumentTheme();
  const look = pillColors(color, active, theme);
  return (
    <button
      type="button"
      className={`harvest-pill${active ? ' is-active' : ''}`}
      style={{ borderColor: look.border, background: look.background, color: look.text }}
      aria-pressed={active}
      onClick={onClick}
    >
      {label}
    </button>
  );
}

export function HarvestChart(props: HarvestChartProps) {
  const { live, series, projecting, range, offset, milestones } = props;
  const [hidden, setHidden] = useState<ReadonlySet<string>>(() => new Set());
  const [zoom, setZoom] = useState<Zoom | null>(null);

  const activeZoom = zoom && zoom.live === live && zoom.range === range && zoom.offset === offset ? zoom.window : null;
  const rangeStart = visibleWindow(live.length, range, offset, null).start;
  const zoomWindow = activeZoom && zoomMonths(live, visibleWindow(live.length, range, offset, activeZoom));

  const onZoomChange = useCallback((span: ZoomWindow | null) => {
    const window = span && zoomFromSpan(live, rangeStart, span);
    setZoom(window ? { live, range, offset, window } : null);
  }, [live, range, offset, rangeStart]);

  const withData = useMemo(() => series.filter((s) => s.points.length > 0), [series]);
  const keys = [LIVE_KEY, ...withData.map((s) => seriesKey(s.id))];
  const shown = (key: string) => !hidden.has(key);

  const lines = useMemo<ChartLine[]>(() => {
    const out: ChartLine[] = [];
    if (!hidden.has(LIVE_KEY)) out.push({ id: LIVE_KEY, label: 'Live', color: LIVE_COLOR, points: live, style: liveLineStyle });
    for (const s of withData) {
      const key = seriesKey(s.id);
      if (!hidden.has(key) && s.points.length > 1) {
        out.push({ id: key, label: s.label, color: s.color, points: s.points, style: sandboxLineStyle });
      }
    }
    return out;
  }, [live, withData, hidden]);

  if (live.length === 0 && projecting) return <div className="harvest-chart-empty"><Spinner /></div>;
  if (live.length < 2) return <div className="harvest-chart-empty">{NO_PROJECTION_TEXT}</div>;

  const toggle = (key: string) => setHidden(toggleHidden(hidden, key, keys));
  return (
    <div className="harvest-chart">
      <div className="harvest-pills">
        <Pill label="Live" color={LIVE_COLOR} active={shown(LIVE_KEY)} onClick={() => toggle(LIVE_KEY)} />
        {withData.map((s) => (
          <Pill key={s.id} label={s.label} color={s.color} active={shown(seriesKey(s.id))} onClick={() => toggle(seriesKey(s.id))} />
        ))}
      </div>
      {keys.some(shown) && lines.length > 0 ? (
        <ProjectionChart
          series={lines}
          range={range}
          panOffset={offset}
          milestones={milestones}
          zoom={zoomWindow}
          onZoomChange={onZoomChange}
          onPanLeft={props.onPanLeft}
          onPanRight={props.onPanRight}
          panLeftDisabled={props.panLeftDisabled}
          panRightDisabled={props.panRightDisabled}
          showPanArrows={props.showPan}
          look={comparisonLook}
        />
      ) : (
        <div className="harvest-chart-empty">Select at least one chart</div>
      )}
    </div>
  );
}
