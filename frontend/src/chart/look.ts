// How a projection chart looks and what its gestures mean. The Dashboard's
// look is the default; another chart built on the same component passes its
// own (margins, colours, axis labels, drag rule, texts).
import type { Theme } from '../shell/theme';
import { dashboardFrame, type DragRule, type Frame } from './geometry';

export interface ChartColors {
  grid: string;
  zeroLine: string;
  valueLabel: string;
  monthLabel: string;
  hoverLine: string;
  milestoneLine: string;
  milestoneMark: string;
  milestoneLabel: string;
  selectionFill: string;
  selectionEdge: string;
}

export interface ChartLook {
  frame: Frame;
  colors: Record<Theme, ChartColors>;
  zeroLine: boolean;
  // A gradient under the main (first) line.
  mainFill: boolean;
  // "Paid off" markers on account lines of accounts not paid in full.
  paidOffMarkers: boolean;
  drag: DragRule;
  // The cursor over the plot when not dragging (a column-resize one while
  // dragging).
  cursor: string;
  hint: string;
  // Shown alone when fewer than 2 points are visible.
  emptyText: string;
}

// Label colours read at 4.5:1 on the card of their theme: spring's greys
// and milestone amber are a shade darker, night's white a little less faint
// than first drawn.
const milestoneColors = {
  milestoneLine: 'rgba(245,158,11,0.35)',
  milestoneMark: '#F59E0B',
  selectionFill: 'rgba(99,102,241,0.12)',
  selectionEdge: 'rgba(99,102,241,0.5)',
};

export const dashboardLook: ChartLook = {
  frame: dashboardFrame,
  colors: {
    spring: {
      grid: 'rgba(90,140,60,0.12)',
      zeroLine: 'rgba(90,140,60,0.25)',
      valueLabel: '#627350',
      monthLabel: '#627350',
      hoverLine: 'rgba(90,140,60,0.3)',
      milestoneLabel: '#B06105',
      ...milestoneColors,
    },
    night: {
      grid: 'rgba(255,255,255,0.06)',
      zeroLine: 'rgba(255,255,255,0.2)',
      valueLabel: 'rgba(255,255,255,0.55)',
      monthLabel: 'rgba(255,255,255,0.55)',
      hoverLine: 'rgba(255,255,255,0.2)',
      milestoneLabel: '#D97706',
      ...milestoneColors,
    },
  },
  zeroLine: true,
  mainFill: true,
  paidOffMarkers: true,
  drag: { minApart: 3, clickWhenShort: true },
  cursor: 'pointer',
  hint: 'Click month to open Cash Flow · drag to zoom',
  emptyText: 'Add income and bills to see your projection',
};
