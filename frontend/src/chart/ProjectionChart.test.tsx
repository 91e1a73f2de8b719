// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeProjectionMonth } from '../testing/rows';
import { ProjectionChart, type ChartLine, type ProjectionChartProps } from './ProjectionChart';

const monthKeys = ['2027-03-01', '2027-04-01', '2027-05-01', '2027-06-01', '2027-07-01', '2027-08-01', '2027-09-01'];
const line = (id: string, values: (number | null)[], color = '#F59E0B'): ChartLine => ({
  id, label: id, color, points: values.map((value, i) => ({ month: monthKeys[i], value })),
});

function draw(over: Partial<ProjectionChartProps> = {}) {
  const props: ProjectionChartProps = {
    series: [line('net_worth', [100, 200, 300, 400, 500, 600, 700])],
    range: 12,
    zoom: null,
    onZoomChange: vi.fn(),
    onMonthClick: vi.fn(),
    ...over,
  };
  const view = render(<ProjectionChart {...props} />);
  return { ...view, props };
}

// The drawing is 700 units wide on a 700 px box, so a client x is a unit;
// the plot starts 72 units in and is 604 wide: point i of 7 sits at 72 + i × 604 / 6.
const pointX = (i: number) => 72 + (i * 604) / 6;
const svg = () => document.querySelector('svg')!;
const pointer = (kind: 'pointerDown' | 'pointerMove' | 'pointerUp', i: number) =>
  fireEvent[kind](svg(), { clientX: pointX(i), clientY: 50, button: 0 });

// jsdom has no PointerEvent; a mouse event carries what the chart reads.
if (typeof window.PointerEvent === 'undefined') {
  (window as unknown as { PointerEvent: typeof MouseEvent }).PointerEvent = class extends MouseEvent {};
}

beforeEach(() => {
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockReturnValue(
    { left: 0, top: 0, width: 700, height: 220, right: 700, bottom: 220, x: 0, y: 0, toJSON: () => ({}) },
  );
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('ProjectionChart', () => {
  it('with fewer than 2 visible points shows only its message', () => {
    const { container } = draw({ series: [line('net_worth', [100])] });
    expect(container.textContent).toBe('Add income and bills to see your projection');
    expect(svg()).toBeNull();
  });

  it('clears the zoom when first drawn and whenever the range changes, not otherwise', () => {
    const { props, rerender } = draw();
    rerender(<ProjectionChart {...props} panOffset={1} />);
    rerender(<ProjectionChart {...props} panOffset={1} range={24} />);
    expect(props.onZoomChange).toHaveBeenCalledTimes(2);
    expect(props.onZoomChange).toHaveBeenLastCalledWith(null);
  });

  it('a drag whose ends are 3 points apart zooms to those 4 months; a shorter one opens where it began', () => {
    const { props } = draw();
    vi.mocked(props.onZoomChange).mockClear();
    pointer('pointerDown', 1);
    pointer('pointerMove', 4);
    expect(document.querySelector('.chart-selection')).not.toBeNull();
    expect(svg().style.cursor).toBe('col-resize');
    pointer('pointerUp', 4);
    expect(props.onZoomChange).toHaveBeenCalledWith({ start: '2027-04-01', end: '2027-07-01' });

    pointer('pointerDown', 5);
    pointer('pointerMove', 3);
    pointer('pointerUp', 3);
    expect(props.onMonthClick).toHaveBeenCalledWith('2027-08-01');
    expect(props.onZoomChange).toHaveBeenCalledTimes(1);
  });

  it('leaving the chart cancels a drag', () => {
    const { props } = draw();
    pointer('pointerDown', 0);
    pointer('pointerMove', 5);
    fireEvent.pointerLeave(svg());
    pointer('pointerUp', 5);
    expect(props.onMonthClick).not.toHaveBeenCalled();
    expect(props.onZoomChange).not.toHaveBeenCalledWith(expect.objectContaining({ start: expect.any(String) }));
  });

  it('the read-out lists each series, the month\'s one-time items and milestones', () => {
    draw({
      series: [line('net_worth', [100, 200, 300, 400, 500, 600, 700]), { ...line('total_income', [5, null]), label: 'Total income' }],
      months: {
        '2027-04-01': makeProjectionMonth('2027-04-01', {
          one_time_income: [{ id: 1, label: 'Tax Refund', amount: 1850, deposit_account_id: null, planned_month: '2027-04-01' }],
          one_time_expenses: [{ id: 2, label: 'Roof', amount: 9800, pay_from_account_id: null, planned_month: '2027-04-01' }],
        }),
      },
      milestones: [{ planned_month: '2027-04-01', label: 'Move', emoji: null }, { planned_month: '2027-04-01', label: 'Car', emoji: '🚗' }],
    });
    pointer('pointerMove', 1);
    const lines = [...screen.getByRole('tooltip').children].map((e) => e.textContent);
    expect(lines).toEqual([
      'April 2027', 'net_worth: $200.00', 'Total income: $0.00', '+$1,850.00 Tax Refund', '−$9,800.00 Roof', '🚩 Move', '🚗 Car',
    ]);
  });

  it('marks the first pay-off of an account line that is not paid in full, solid before and faint after', () => {
    const card = line('account_7', [300, 150, 0, 0, 0, 0, 0], '#F472B6');
    const { rerender, props } = draw({ series: [line('net_worth', [1, 2, 3, 4, 5, 6, 7]), card] });
    const marker = document.querySelector('.chart-paid-off')!;
    expect(marker.getAttribute('transform')).toBe(`translate(${(2 * 604 / 6).toFixed(1)},164.0)`);
    expect(marker.textContent).toBe('🌼Paid off');
    const series = document.querySelector('[data-series="account_7"]')!;
    expect(series.querySelector('.chart-line')!.getAttribute('d')!.split('L')).toHaveLength(3);
    expect(series.querySelector('.chart-line-faint')!.getAttribute('stroke-dasharray')).toBe('3 4');

    rerender(<ProjectionChart {...props} payInFullAccountIds={new Set([7])} />);
    expect(document.querySelector('.chart-paid-off')).toBeNull();
  });

  it('under the chart: the span, the reset while zoomed and the pan arrows when asked', () => {
    const onPanLeft = vi.fn();
    const { props } = draw({
      zoom: { start: '2027-04-01', end: '2027-06-01' }, showPanArrows: true, onPanLeft, panRightDisabled: true,
    });
    expect(document.querySelector('.chart-foot')!.textContent).toBe(
      'April 2027 – June 2027× Reset zoom‹›Click month to open Cash Flow · drag to zoom',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Earlier months' }));
    expect(onPanLeft).toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Later months' })).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('button', { name: '× Reset zoom' }));
    expect(props.onZoomChange).toHaveBeenLastCalledWith(null);
  });
});
