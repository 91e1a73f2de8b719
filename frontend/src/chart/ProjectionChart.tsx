// The projection's line chart: one line per series over the visible months,
// grid and month labels, milestone markers, "Paid off" markers, a hover
// read-out, drag to zoom, a click that opens a month, and pan arrows.
//
// It draws what it is given and keeps only its hover, drag and slide state;
// the range, the pan offset and the zoom window belong to its owner, which
// hears of every change through the actions.
import { memo, useEffect, useId, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { ProjectionMonth } from '../answers';
import { formatMoney, formatSignedMoney } from '../format/money';
import { formatMonthLong, formatMonthTick } from '../format/months';
import {
  alignSeries, areaPath, coord, dragOutcome, gridLines, groupMilestones, linePath, milestoneCaption, milestoneShortCaption,
  nearestIndex, placeCaptions,
  paidOffIndex, plotHeight, plotWidth, slideSide, tickIndexes, tickStep, valueScale, xAt, yAt, zeroLineY,
  type ChartPoint, type MilestoneLike, type Scale, type ZoomWindow,
} from './geometry';
import { axisLabels } from './axis';
import { distinctColors } from './colors';
import { dashboardLook, type ChartColors, type ChartLook } from './look';
import { useDocumentTheme } from './useDocumentTheme';
import './chart.css';

export type { ChartPoint, ZoomWindow } from './geometry';

const CAPTION_SIZE = 8;

export interface LineStyle {
  width?: number;
  opacity?: number;
  // An SVG dash array ("5 3").
  dash?: string;
  // A gradient under the line (by default only under the main line, when the
  // look asks for it).
  fill?: boolean;
  // Leave the line out of the read-out where it has no value (else it reads 0).
  omitMissingInTooltip?: boolean;
}

export interface ChartLine {
  id: string;
  label: string;
  color: string;
  points: readonly ChartPoint[];
  style?: LineStyle;
}

export interface ProjectionChartProps {
  // The first series is the main line and decides the months shown.
  series: readonly ChartLine[];
  // The projection's months, for the one-time items of the read-out.
  months?: Readonly<Record<string, ProjectionMonth>> | null;
  // Months shown at once; null for all.
  range: number | null;
  panOffset?: number;
  milestones?: readonly MilestoneLike[];
  zoom: ZoomWindow | null;
  onZoomChange: (zoom: ZoomWindow | null) => void;
  onMonthClick?: (month: string) => void;
  onPanLeft?: () => void;
  onPanRight?: () => void;
  panLeftDisabled?: boolean;
  panRightDisabled?: boolean;
  showPanArrows?: boolean;
  // Accounts paid in full each month: their lines never get a "Paid off"
  // marker.
  payInFullAccountIds?: ReadonlySet<number>;
  look?: ChartLook;
}

const ACCOUNT_PREFIX = 'account_';

function marksPaidOff(line: ChartLine, payInFull: ReadonlySet<number> | undefined): boolean {
  if (!line.id.startsWith(ACCOUNT_PREFIX)) return false;
  const id = Number(line.id.slice(ACCOUNT_PREFIX.length));
  return !(payInFull?.has(id) ?? false);
}

interface Drag {
  startIndex: number;
  startX: number;
  index: number;
  x: number;
}

interface Layout {
  months: string[];
  values: (number | null)[][];
  xs: number[];
  scale: Scale;
}

export function ProjectionChart(props: ProjectionChartProps) {
  const {
    series: given, months: projectionMonths, range, panOffset = 0, milestones = [], zoom, onZoomChange, onMonthClick,
    onPanLeft, onPanRight, panLeftDisabled, panRightDisabled, showPanArrows, payInFullAccountIds,
    look = dashboardLook,
  } = props;
  // No two lines share a colour; the same list keeps its identity so the
  // drawing below is not redone on every pointer move.
  const series = useMemo(() => {
    const wanted = given.map((l) => l.color);
    const colours = distinctColors(wanted);
    return colours.every((c, i) => c === wanted[i]) ? given : given.map((l, i) => ({ ...l, color: colours[i] }));
  }, [given]);
  const colors = look.colors[useDocumentTheme()];
  const { frame } = look;
  const width = plotWidth(frame);
  const height = plotHeight(frame);

  // The zoom starts cleared and is cleared again whenever the range changes.
  const zoomAction = useRef(onZoomChange);
  zoomAction.current = onZoomChange;
  useEffect(() => {
    zoomAction.current(null);
  }, [range]);

  const layout = useMemo<Layout>(() => {
    const { months, values } = alignSeries(series, { zoom, offset: panOffset, range });
    const xs = months.map((_, i) => xAt(i, months.length, width));
    return { months, values, xs, scale: valueScale(values.flat()) };
  }, [series, zoom, panOffset, range, width]);

  // A moved pan offset or zoom start slides the lines in from the side the
  // view moved to.
  const motionKey = zoom ? `z${zoom.start}` : `o${panOffset}`;
  const [slide, setSlide] = useState({ key: motionKey, first: layout.months[0], count: 0, side: null as 'left' | 'right' | null });
  if (slide.key !== motionKey) {
    setSlide({ key: motionKey, first: layout.months[0], count: slide.count + 1, side: slideSide(slide.first, layout.months[0]) });
  }

  const [hover, setHover] = useState<number | null>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const svg = useRef<SVGSVGElement>(null);

  const { months, xs } = layout;
  const count = months.length;
  // A hover left over from a longer span counts only while it is in this one.
  const hovered = hover !== null && hover < count ? hover : null;
  if (count < 2) {
    return <div className="projection-chart chart-empty">{look.emptyText}</div>;
  }

  const plotX = (e: ReactPointerEvent) => {
    const box = svg.current!.getBoundingClientRect();
    const x = box.width > 0 ? ((e.clientX - box.left) / box.width) * frame.width : 0;
    return Math.min(width, Math.max(0, x - frame.margins.left));
  };

  const onPointerDown = (e: ReactPointerEvent) => {
    if (e.button !== 0) return;
    const x = plotX(e);
    const index = nearestIndex(x, count, width);
    setHover(null);
    setDrag({ startIndex: index, startX: x, index, x });
  };
  const onPointerMove = (e: ReactPointerEvent) => {
    const x = plotX(e);
    const index = nearestIndex(x, count, width);
    if (drag) setDrag({ ...drag, index, x });
    else if (index !== hovered) setHover(index);
  };
  const onPointerUp = () => {
    if (!drag) return;
    setDrag(null);
    const outcome = dragOutcome(drag.startIndex, drag.index, look.drag);
    if (outcome.kind === 'zoom') onZoomChange({ start: months[outcome.from], end: months[outcome.to] });
    else if (outcome.kind === 'click') onMonthClick?.(months[outcome.index]);
  };
  const onPointerLeave = () => {
    setDrag(null);
    setHover(null);
  };

  const { margins } = frame;
  return (
    <div className="projection-chart">
      <div className="chart-plot">
        <svg
          ref={svg}
          className="chart-svg"
          viewBox={`0 0 ${frame.width} ${frame.height}`}
          style={{ cursor: drag ? 'col-resize' : look.cursor }}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerLeave={onPointerLeave}
          role="img"
          aria-label="Projection chart"
        >
          <g transform={`translate(${margins.left},${margins.top})`}>
            <ChartBody
              layout={layout}
              series={series}
              milestones={milestones}
              payInFullAccountIds={payInFullAccountIds}
              look={look}
              colors={colors}
              width={width}
              height={height}
              slideCount={slide.count}
              slideSide={slide.side}
            />
            {hovered !== null && !drag && (
              <line
                className="chart-hover-line"
                x1={coord(xs[hovered])} x2={coord(xs[hovered])} y1={0} y2={height}
                stroke={colors.hoverLine} strokeDasharray="3 3"
              />
            )}
            {drag && (
              <rect
                className="chart-selection"
                x={coord(Math.min(drag.startX, drag.x))}
                y={0}
                width={coord(Math.abs(drag.x - drag.startX))}
                height={height}
                fill={colors.selectionFill}
                stroke={colors.selectionEdge}
                strokeDasharray="4 3"
              />
            )}
          </g>
        </svg>
        {hovered !== null && !drag && (
          <Tooltip
            month={months[hovered]}
            series={series}
            values={layout.values.map((v) => v[hovered])}
            projectionMonths={projectionMonths}
            milestones={milestones}
            left={(margins.left + xs[hovered]) / frame.width}
          />
        )}
      </div>
      <div className="chart-foot">
        <span className="chart-span">{`${formatMonthLong(months[0])} – ${formatMonthLong(months[count - 1])}`}</span>
        {zoom && (
          <button type="button" className="chart-reset" onClick={() => onZoomChange(null)}>× Reset zoom</button>
        )}
        {showPanArrows && (
          <span className="chart-pan">
            <button type="button" className="chart-pan-button" aria-label="Earlier months" disabled={panLeftDisabled} onClick={onPanLeft}>‹</button>
            <button type="button" className="chart-pan-button" aria-label="Later months" disabled={panRightDisabled} onClick={onPanRight}>›</button>
          </span>
        )}
        <span className="chart-hint">{look.hint}</span>
      </div>
    </div>
  );
}

interface ChartBodyProps {
  layout: Layout;
  series: readonly ChartLine[];
  milestones: readonly MilestoneLike[];
  payInFullAccountIds?: ReadonlySet<number>;
  look: ChartLook;
  colors: ChartColors;
  width: number;
  height: number;
  slideCount: number;
  slideSide: 'left' | 'right' | null;
}

// Everything but the hover and the selection, so a pointer move redraws
// only those.
const ChartBody = memo(function ChartBody({
  layout, series, milestones, payInFullAccountIds, look, colors, width, height, slideCount, slideSide: side,
}: ChartBodyProps) {
  const gradientBase = `chart-fill-${useId().replace(/[^a-zA-Z0-9_-]/g, '')}`;
  const { months, values, xs, scale } = layout;
  const step = tickStep(months.length);
  const zeroY = look.zeroLine ? zeroLineY(scale, height) : null;
  const monthIndex = new Map(months.map((m, i) => [m, i]));
  const milestoneGroups = [...groupMilestones(milestones)].filter(([month]) => monthIndex.has(month));
  const captions = placeCaptions(
    milestoneGroups.map(([month, group]) => ({
      month, x: xs[monthIndex.get(month)!], text: milestoneCaption(group), short: milestoneShortCaption(group),
    })),
    CAPTION_SIZE,
  );
  const valueLabels = axisLabels(gridLines(scale, height).map((g) => g.value));

  // The main line last, so it lies on top.
  const order = series.map((_, i) => i).reverse();
  const lines = order.map((i) => {
    const line = series[i];
    const v = values[i];
    const main = i === 0;
    const style = line.style ?? {};
    const strokeWidth = style.width ?? (main ? 2 : 1.5);
    const opacity = style.opacity ?? (main ? 1 : 0.85);
    const fill = style.fill ?? (main && look.mainFill);
    const paidOff = look.paidOffMarkers && marksPaidOff(line, payInFullAccountIds) ? paidOffIndex(v) : null;
    // Solid up to the pay-off, faint beyond it.
    const solid = paidOff === null ? v : v.map((x, j) => (j <= paidOff ? x : null));
    const faint = paidOff === null ? null : v.map((x, j) => (j >= paidOff ? x : null));
    const gradient = `${gradientBase}-${i}`;
    return (
      <g key={line.id} className="chart-series" data-series={line.id}>
        {fill && (
          <>
            <defs>
              <linearGradient id={gradient} x1="0" y1="0" x2="0" y2="1">
                <stop offset="0%" stopColor={line.color} stopOpacity={0.12} />
                <stop offset="100%" stopColor={line.color} stopOpacity={0} />
              </linearGradient>
            </defs>
            <path className="chart-fill" d={areaPath(v, xs, scale, height)} fill={`url(#${gradient})`} stroke="none" />
          </>
        )}
        <path
          className="chart-line"
          d={linePath(solid, xs, scale, height)}
          fill="none"
          stroke={line.color}
          strokeWidth={strokeWidth}
          strokeOpacity={opacity}
          strokeDasharray={style.dash}
          strokeLinecap="round"
          strokeLinejoin="round"
        />
        {faint && (
          <path
            className="chart-line-faint"
            d={linePath(faint, xs, scale, height)}
            fill="none"
            stroke={line.color}
            strokeWidth={1}
            strokeOpacity={0.15}
            strokeDasharray="3 4"
            strokeLinecap="round"
          />
        )}
        {paidOff !== null && (
          <g className="chart-paid-off" transform={`translate(${coord(xs[paidOff])},${coord(yAt(0, scale, height))})`}>
            <circle r={10} fill="#FFFFFF" fillOpacity={0.9} stroke={line.color} strokeWidth={1.5} />
            <text className="chart-paid-off-flower" textAnchor="middle" dominantBaseline="central" fontSize={11}>🌼</text>
            <text x={14} y={-10} fill={line.color} fontSize={8.5} fontWeight={600}>Paid off</text>
          </g>
        )}
      </g>
    );
  });

  return (
    <>
      {gridLines(scale, height).map((g, k) => (
        <g key={g.value} className="chart-grid">
          <line x1={0} x2={width} y1={coord(g.y)} y2={coord(g.y)} stroke={colors.grid} />
          <text className="chart-value-label mono" x={-8} y={coord(g.y)} textAnchor="end" dominantBaseline="middle" fontSize={10} fill={colors.valueLabel}>
            {valueLabels[k]}
          </text>
        </g>
      ))}
      {zeroY !== null && (
        <line className="chart-zero" x1={0} x2={width} y1={coord(zeroY)} y2={coord(zeroY)} stroke={colors.zeroLine} strokeDasharray="4 4" />
      )}
      {tickIndexes(months.length).map((i) => (
        <text key={months[i]} className="chart-month-label" x={coord(xs[i])} y={height + 16} textAnchor="middle" fontSize={9} fill={colors.monthLabel}>
          {formatMonthTick(months[i], step)}
        </text>
      ))}
      <g key={slideCount} className={side ? `chart-slide chart-slide-from-${side}` : undefined}>
        {milestoneGroups.map(([month]) => {
          const x = coord(xs[monthIndex.get(month)!]);
          return (
            <g key={month} className="chart-milestone" transform={`translate(${x},0)`}>
              <line x1={0} x2={0} y1={0} y2={height} stroke={colors.milestoneLine} strokeDasharray="3 3" />
              <path d={`M0 ${height - 4}L4 ${height}L0 ${height + 4}L-4 ${height}Z`} fill={colors.milestoneMark} />
            </g>
          );
        })}
        {captions.map((c) => (
          <text
            key={c.month}
            className="chart-milestone-caption"
            x={coord(c.x)}
            y={height + 26 + c.row * 9}
            textAnchor="middle"
            fontSize={CAPTION_SIZE}
            fill={colors.milestoneLabel}
          >
            {c.text}
          </text>
        ))}
        {lines}
      </g>
    </>
  );
});

interface TooltipProps {
  month: string;
  series: readonly ChartLine[];
  values: (number | null)[];
  projectionMonths?: Readonly<Record<string, ProjectionMonth>> | null;
  milestones: readonly MilestoneLike[];
  // The hovered place as a fraction of the drawing's width.
  left: number;
}

function Tooltip({ month, series, values, projectionMonths, milestones, left }: TooltipProps) {
  const detail = projectionMonths?.[month];
  const own = milestones.filter((m) => m.planned_month === month);
  // Past the middle the read-out opens to the left of the line.
  const side = left > 0.6 ? 'chart-tooltip-left' : 'chart-tooltip-right';
  return (
    <div className={`chart-tooltip ${side}`} style={{ left: `${(left * 100).toFixed(2)}%` }} role="tooltip">
      <div className="chart-tooltip-month">{formatMonthLong(month)}</div>
      {series.map((line, i) => {
        const v = values[i];
        if ((v === null || v === undefined) && line.style?.omitMissingInTooltip) return null;
        return (
          <div key={line.id} className="chart-tooltip-value" style={{ color: line.color }}>
            {`${line.label}: `}<span className="mono">{formatMoney(v ?? 0)}</span>
          </div>
        );
      })}
      {detail?.one_time_income.map((item) => (
        <div key={`i${item.id}`} className="chart-tooltip-event">{`+${formatMoney(item.amount)} ${item.label ?? ''}`}</div>
      ))}
      {detail?.one_time_expenses.map((item) => (
        <div key={`e${item.id}`} className="chart-tooltip-event">{`${formatSignedMoney(item.amount, '−')} ${item.label ?? ''}`}</div>
      ))}
      {own.map((m, i) => (
        <div key={`m${i}`} className="chart-tooltip-milestone">{`${m.emoji || '🚩'} ${m.label}`}</div>
      ))}
    </div>
  );
}
