import { describe, expect, it } from 'vitest';
import { makeMilestone, makeProjection, makeSandbox } from '../../testing/rows';
import type { Projection, Sandbox, SandboxBill, SandboxStream } from '../../answers';
import { dragOutcome } from '../../chart/geometry';
import { maxPanOffset, panStep } from '../../chart/range';
import {
  chartMilestones, copySandboxColor, itemSummary, netWorthPoints, newSandboxColor,
  sandboxColor, sandboxColors, sandboxSeries, titleColor, toggleHidden, visibleWindow, zoomFromSpan, zoomMonths, comparisonLook,
} from './harvest';

describe('sandbox colours', () => {
  const withColors = (colors: (string | null)[]) => colors.map((color, i) => makeSandbox({ id: i + 1, color }));
  it.each([
    ['none yet', [], '#D97706', '#C2410C'],
    ['the palette in order', ['#D97706', '#C2410C'], '#B91C1C', '#CA8A04'],
    ['a copy\'s colour is skipped by the next new one', ['#D97706', '#B91C1C'], '#CA8A04', '#CA8A04'],
    ['the last free colour, from either start', sandboxColors.slice(0, 7), '#78350F', '#78350F'],
    ['all taken: the palette position', [...sandboxColors], '#D97706', '#C2410C'],
    ['all taken, more sandboxes than colours', [...sandboxColors, ...sandboxColors.slice(0, 5)], '#EA580C', '#A16207'],
  ] as const)('%s: a new one gets %s and a copy %s', (_, colors, created, copied) => {
    const existing = withColors([...colors]);
    expect(newSandboxColor(existing)).toBe(created);
    expect(copySandboxColor(existing)).toBe(copied);
  });

  it('create, duplicate, create: three sandboxes, three colours', () => {
    const list: Sandbox[] = [];
    list.push(makeSandbox({ id: 1, color: newSandboxColor(list) }));
    list.push(makeSandbox({ id: 2, color: copySandboxColor(list) }));
    list.push(makeSandbox({ id: 3, color: newSandboxColor(list) }));
    expect(new Set(list.map((s) => s.color)).size).toBe(3);
  });

  it('a sandbox without a colour of its own takes the colour it is drawn in', () => {
    // Drawn at position 0 in the first colour: a new one must not take it.
    expect(newSandboxColor([makeSandbox({ id: 1, color: null })])).toBe('#C2410C');
    expect(newSandboxColor([makeSandbox({ id: 1, color: '#c2410c' })])).toBe('#B91C1C');
  });

  it('draws a sandbox in its own colour, else the palette at its list position', () => {
    expect(sandboxColor(makeSandbox({ id: 1, color: '#123456' }), 5)).toBe('#123456');
    expect(sandboxColor(makeSandbox({ id: 1, color: null }), 9)).toBe('#C2410C');
    expect(sandboxColor(makeSandbox({ id: 1, color: '' }), 2)).toBe('#B91C1C');
    expect(titleColor(makeSandbox({ id: 1, color: '' }))).toBe('#6366F1');
    expect(titleColor(makeSandbox({ id: 1, color: '#B91C1C' }))).toBe('#B91C1C');
  });
});

describe('chart series', () => {
  const months = (values: (number | null)[]): Projection =>
    makeProjection(Object.fromEntries(values.map((v, i) => [`2027-0${i + 1}-01`, { net_worth: v }])));

  it('takes net worth per month in month order, a sandbox series per projected sandbox', () => {
    expect(netWorthPoints(months([10, null, 30]))).toEqual([
      { month: '2027-01-01', value: 10 }, { month: '2027-02-01', value: null }, { month: '2027-03-01', value: 30 },
    ]);
    expect(netWorthPoints(null)).toEqual([]);
    const a = makeSandbox({ id: 4, label: 'A', color: null });
    const b = makeSandbox({ id: 9, label: 'B', color: '#111111' });
    const series = sandboxSeries([a, b], new Map([[9, months([1, 2])]]));
    expect(series).toEqual([{ id: 9, label: 'B', color: '#111111', points: netWorthPoints(months([1, 2])) }]);
    // An uncoloured sandbox keeps its list position's colour even when the one
    // before it has no projection yet.
    expect(sandboxSeries([b, a], new Map([[4, months([1])]]))[0].color).toBe('#C2410C');
  });

  it('marks the selected sandbox milestones, or the live ones without a selection', () => {
    const live = makeMilestone({ id: 1, sandbox_session_id: null });
    const mine = makeMilestone({ id: 2, sandbox_session_id: 7 });
    const other = makeMilestone({ id: 3, sandbox_session_id: 8 });
    expect(chartMilestones([live, mine, other], 7)).toEqual([mine]);
    expect(chartMilestones([live, mine, other], null)).toEqual([live]);
  });
});

describe('range, panning and the zoom window', () => {
  it.each([
    [12, 1, 469, 457], [24, 1, 469, 445], [60, 12, 469, 409], [120, 12, 469, 349], [null, 12, 469, 0], [60, 12, 40, 0],
  ])('range %j pans by %i; over %i points the offset runs to %i', (range, step, count, max) => {
    expect(panStep(range)).toBe(step);
    expect(maxPanOffset(count, range)).toBe(max);
  });

  it.each([
    ['the range from the offset', 100, 12, 24, null, { start: 24, end: 36 }],
    ['a range past the end stops at the last point', 30, 12, 24, null, { start: 24, end: 30 }],
    ['All', 100, null, 0, null, { start: 0, end: 100 }],
    ['a zoom inside the range window, end excluded', 100, 60, 12, { start: 5, end: 9 }, { start: 17, end: 21 }],
    ['a zoom cut to the range window', 100, 12, 0, { start: 8, end: 40 }, { start: 8, end: 12 }],
    ['a zoom outside the points falls back to the range', 100, 12, 0, { start: 20, end: 30 }, { start: 0, end: 12 }],
  ] as const)('%s', (_, count, range, offset, zoom, expected) => {
    expect(visibleWindow(count, range, offset, zoom)).toEqual(expected);
  });

  // 40 monthly points from March 2027; the range window starts at point 12.
  const points = Array.from({ length: 40 }, (_, i) => ({
    month: `${2027 + Math.floor((i + 2) / 12)}-${String(((i + 2) % 12) + 1).padStart(2, '0')}-01`, value: i,
  }));

  it.each([
    ['ends 2 apart (3 points) zoom', 4, 6, { kind: 'zoom', from: 4, to: 6 }],
    ['backwards too', 6, 4, { kind: 'zoom', from: 4, to: 6 }],
    ['ends 1 apart do nothing', 4, 5, { kind: 'none' }],
    ['a click does nothing', 4, 4, { kind: 'none' }],
  ] as const)('a drag whose %s', (_, from, to, outcome) => {
    expect(dragOutcome(from, to, comparisonLook.drag)).toEqual(outcome);
  });

  it('keeps a zoom as indexes into the range window and hands the chart its months', () => {
    const zoom = zoomFromSpan(points, 12, { start: points[16].month, end: points[18].month });
    expect(zoom).toEqual({ start: 4, end: 7 });
    const shown = visibleWindow(points.length, 24, 12, zoom);
    expect(shown).toEqual({ start: 16, end: 19 });
    expect(zoomMonths(points, shown)).toEqual({ start: '2028-07-01', end: '2028-09-01' });
    expect(zoomFromSpan(points, 12, { start: '2040-01-01', end: points[3].month })).toBeNull();
  });
});

describe('line pills', () => {
  it('hides either of two shown lines once, never the last one', () => {
    const keys = ['live', 'sandbox-1'];
    const liveHidden = toggleHidden(new Set(), 'live', keys);
    expect([...liveHidden]).toEqual(['live']);
    expect([...toggleHidden(liveHidden, 'sandbox-1', keys)]).toEqual(['live']);
    const sandboxHidden = toggleHidden(new Set(), 'sandbox-1', keys);
    expect([...toggleHidden(sandboxHidden, 'live', keys)]).toEqual(['sandbox-1']);
    expect([...toggleHidden(sandboxHidden, 'sandbox-1', keys)]).toEqual([]);
  });
});

describe('editor row summaries', () => {
  const stream = (over: Partial<SandboxStream>): SandboxStream => ({
    id: 1, label: 'Pension', amount: 1800, frequency: 'monthly', start_month: '2032-01-01', end_month: null,
    deposit_account_id: null, sandbox_session_id: 3, escalation_rate: null, ...over,
  });
  const bill = (over: Partial<SandboxBill>): SandboxBill => ({
    id: 2, label: 'Medicare', default_amount: 174.7, frequency: 'monthly', start_month: '2032-01-01', end_month: null,
    pay_from_account_id: null, category: null, sandbox_session_id: 3, ...over,
  });

  it.each([
    ['a monthly stream without end or raise', { kind: 'stream', item: stream({}) }, '$1,800.00/mo · January 2032 →'],
    ['a stream with a raise', { kind: 'stream', item: stream({ escalation_rate: 0.01834 }) },
      '$1,800.00/mo · January 2032 → · 1.83% COLA'],
    ['a weekly stream with an end', { kind: 'stream', item: stream({ frequency: 'weekly', end_month: '2040-06-01' }) },
      '$1,800.00/weekly · January 2032 – June 2040'],
    ['an annual bill', { kind: 'bill', item: bill({ frequency: 'annual' }) }, '$174.70/annual · January 2032 →'],
  ] as const)('%s', (_, entry, text) => {
    expect(itemSummary(entry)).toBe(text);
  });
});
