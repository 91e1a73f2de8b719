import { describe, expect, it } from 'vitest';
import {
  alignSeries, areaPath, captionWidth, dragOutcome, gridLines, linePath, milestoneCaption, nearestIndex, paidOffIndex,
  placeCaptions, slideSide,
  tickIndexes, tickStep, valueScale, visiblePoints, xAt, yAt, zeroLineY,
} from './geometry';

const months = (n: number, from = 2027 * 12 + 2) =>
  Array.from({ length: n }, (_, i) => {
    const k = from + i;
    return `${Math.floor(k / 12)}-${String((k % 12) + 1).padStart(2, '0')}-01`;
  });
const points = (values: (number | null)[], from?: number) =>
  months(values.length, from).map((month, i) => ({ month, value: values[i] }));

describe('visiblePoints', () => {
  const pts = points([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]); // 2027-03 .. 2027-12
  it.each([
    ['the range from offset 0', { zoom: null, offset: 0, range: 3 }, [1, 2, 3]],
    ['the range from the pan offset', { zoom: null, offset: 4, range: 3 }, [5, 6, 7]],
    ['a range past the end stops at the end', { zoom: null, offset: 8, range: 3 }, [9, 10]],
    ['all from the offset with no range', { zoom: null, offset: 7, range: null }, [8, 9, 10]],
    ['the zoom window, ends included', { zoom: { start: '2027-05-01', end: '2027-08-01' }, offset: 4, range: 3 }, [3, 4, 5, 6]],
    ['a window cut by the data', { zoom: { start: '2020-01-01', end: '2027-04-01' }, offset: 0, range: 3 }, [1, 2]],
    ['a window with no point in it shows all', { zoom: { start: '2030-01-01', end: '2031-01-01' }, offset: 0, range: 3 },
      [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]],
  ])('%s', (_, view, expected) => {
    expect(visiblePoints(pts, view).map((p) => p.value)).toEqual(expected);
  });
});

describe('alignSeries', () => {
  it('reads every series at the months of the first, by month', () => {
    const first = points([10, 20, 30, 40]);
    const shifted = points([7, 8, 9], 2027 * 12 + 3); // starts a month later
    const out = alignSeries([{ points: first }, { points: shifted }], { zoom: null, offset: 1, range: 2 });
    expect(out.months).toEqual(['2027-04-01', '2027-05-01']);
    expect(out.values).toEqual([[20, 30], [7, 8]]);
  });
});

describe('scale and places', () => {
  it.each([
    ['all positive: from 0', [5, 10, 20], { min: 0, max: 20, span: 20 }],
    ['both signs', [-50, 150], { min: -50, max: 150, span: 200 }],
    ['all negative: from the lowest to the highest', [-30, -10], { min: -30, max: -10, span: 20 }],
    ['flat at 0 spans 1', [0, 0], { min: 0, max: 0, span: 1 }],
    ['missing values are skipped', [null, 40, null], { min: 0, max: 40, span: 40 }],
  ])('%s', (_, values, expected) => {
    expect(valueScale(values)).toEqual(expected);
  });

  it('places point i of n across the plot and values from the foot up', () => {
    expect([xAt(0, 5, 604), xAt(2, 5, 604), xAt(4, 5, 604)]).toEqual([0, 302, 604]);
    const scale = valueScale([-50, 150]);
    expect([yAt(-50, scale, 164), yAt(0, scale, 164), yAt(150, scale, 164)]).toEqual([164, 123, 0]);
  });

  it('five grid lines from the bottom of the scale to its top', () => {
    expect(gridLines(valueScale([-100, 300]), 164)).toEqual([
      { value: -100, y: 164 }, { value: 0, y: 123 }, { value: 100, y: 82 }, { value: 200, y: 41 }, { value: 300, y: 0 },
    ]);
  });

  it.each([
    ['all positive: no zero line', [0, 10, 20], null],
    ['both signs: at zero', [-50, 150], 123],
    ['all negative: none', [-50, -10], null],
  ])('zero line, %s', (_, values, expected) => {
    expect(zeroLineY(valueScale(values), 164)).toBe(expected);
  });
});

describe('month ticks', () => {
  it.each([
    [2, 1, [0, 1]],
    [12, 1, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]],
    [16, 2, [0, 2, 4, 6, 8, 10, 12, 14]],
    [24, 3, [0, 3, 6, 9, 12, 15, 18, 21]],
    [120, 15, [0, 15, 30, 45, 60, 75, 90, 105]],
  ])('%i points: every %i', (n, step, indexes) => {
    expect(tickStep(n)).toBe(step);
    expect(tickIndexes(n)).toEqual(indexes);
  });
});

describe('paths', () => {
  const scale = valueScale([0, 100]);
  const xs = [0, 302, 604];
  it('writes one decimal and breaks at a missing value', () => {
    expect(linePath([0, 50, 100], xs, scale, 164)).toBe('M0.0 164.0L302.0 82.0L604.0 0.0');
    expect(linePath([33.333, null, 100], xs, scale, 164)).toBe('M0.0 109.3M604.0 0.0');
  });
  it('closes the area at the foot of the plot', () => {
    expect(areaPath([0, 50, 100], xs, scale, 164)).toBe('M0.0 164.0L302.0 82.0L604.0 0.0L604.0 164.0L0.0 164.0Z');
    expect(areaPath([null, 50, null], xs, scale, 164)).toBe('');
  });
});

describe('paidOffIndex', () => {
  it.each([
    ['the first 0 after a positive value', [300, 120, 0, 0, 40, 0], 2],
    ['never above 0', [0, 0, 0], null],
    ['0 at the first point does not count', [0, 50, 20], null],
    ['a value close to 0 is not 0', [50, 0.004, 0.001], null],
    ['a missing value before the 0 does not count', [50, null, 0], null],
    ['reaching 0 at the last point', [80, 40, 0], 2],
  ])('%s', (_, values, expected) => {
    expect(paidOffIndex(values)).toBe(expected);
  });
});

describe('milestoneCaption', () => {
  it.each([
    ['a label alone', [{ planned_month: 'm', label: 'Retire' }], 'Retire'],
    ['emoji and label', [{ planned_month: 'm', label: 'Retire', emoji: '🌴' }], '🌴 Retire'],
    ['22 characters stay whole', [{ planned_month: 'm', label: 'a'.repeat(22) }], 'a'.repeat(22)],
    ['23 characters: the first 21 and …', [{ planned_month: 'm', label: 'abcdefghijklmnopqrstuvw' }], 'abcdefghijklmnopqrstu…'],
    ['two in one month share a caption', [{ planned_month: 'm', label: 'Car' }, { planned_month: 'm', label: 'Boat', emoji: '⛵' }],
      'Car · ⛵ Boat'],
    ['an emoji counts as one character and is never split',
      [{ planned_month: 'm', label: 'x'.repeat(21), emoji: '🎓' }], `🎓 ${'x'.repeat(19)}…`],
    ['a family emoji (seven code points) counts as one and is never split',
      [{ planned_month: 'm', label: 'y'.repeat(25), emoji: '👨‍👩‍👧‍👦' }], `👨‍👩‍👧‍👦 ${'y'.repeat(19)}…`],
  ])('%s', (_, group, expected) => {
    expect(milestoneCaption(group)).toBe(expected);
  });
});

describe('placeCaptions', () => {
  const item = (month: string, x: number, text: string, short = '') => ({ month, x, text, short });
  const overlaps = (placed: ReturnType<typeof placeCaptions>) =>
    placed.some((p, i) => placed.some((q, j) => j > i && p.row === q.row
      && Math.abs(p.x - q.x) < (captionWidth(p.text, 8) + captionWidth(q.text, 8)) / 2));

  it('captions far apart stay whole on the first row', () => {
    expect(placeCaptions([item('b', 400, '🌴 Retire'), item('a', 40, '🚗 Car paid off')], 8)).toEqual([
      { month: 'a', x: 40, text: '🚗 Car paid off', row: 0 },
      { month: 'b', x: 400, text: '🌴 Retire', row: 0 },
    ]);
  });

  it('nearby captions take the second row, then their short form, then are left out; none overlap', () => {
    const placed = placeCaptions([
      item('a', 100, '🚗 Car paid off', '🚗'),
      item('b', 110, '🔨 Kitchen remodel', '🔨'),
      item('c', 120, '👶 First grandchild', '👶'),
      item('d', 125, 'Anniversary', ''),
    ], 8);
    expect(placed.map((p) => [p.month, p.text, p.row])).toEqual([
      ['a', '🚗 Car paid off', 0],
      ['b', '🔨 Kitchen remodel', 1],
    ]);
    expect(overlaps(placed)).toBe(false);
    const crowded = placeCaptions([item('a', 100, 'x'.repeat(20), '🚗'), item('b', 104, 'y'.repeat(20), '🔨'),
      item('c', 180, 'z'.repeat(20), '👶')], 8);
    expect(crowded.map((p) => [p.month, p.text, p.row])).toEqual([['a', 'x'.repeat(20), 0], ['b', 'y'.repeat(20), 1], ['c', '👶', 0]]);
    expect(overlaps(crowded)).toBe(false);
  });
});

describe('pointer and drag', () => {
  it.each([
    [0, 0], [37.7, 1], [-20, 0], [700, 12], [302, 6],
  ])('x %d is nearest point %i of 13', (x, index) => {
    expect(nearestIndex(x, 13, 604)).toBe(index);
  });

  const dashboard = { minApart: 3, clickWhenShort: true };
  const harvest = { minApart: 2, clickWhenShort: false };
  it.each([
    ['a click opens the month', dashboard, 4, 4, { kind: 'click', index: 4 }],
    ['ends 2 apart open the month where it began', dashboard, 5, 3, { kind: 'click', index: 5 }],
    ['ends 3 apart zoom to those 4 points', dashboard, 2, 5, { kind: 'zoom', from: 2, to: 5 }],
    ['backwards drags zoom too', dashboard, 9, 1, { kind: 'zoom', from: 1, to: 9 }],
    ['3 points counted with both ends zoom the other rule', harvest, 2, 4, { kind: 'zoom', from: 2, to: 4 }],
    ['and a short drag does nothing there', harvest, 2, 3, { kind: 'none' }],
  ])('%s', (_, rule, start, end, expected) => {
    expect(dragOutcome(start, end, rule)).toEqual(expected);
  });

  it.each([
    ['2027-03-01', '2027-04-01', 'right'],
    ['2027-04-01', '2027-03-01', 'left'],
    ['2027-04-01', '2027-04-01', null],
    [undefined, '2027-04-01', null],
  ] as const)('slides from %s to %s: %s', (before, after, side) => {
    expect(slideSide(before, after)).toBe(side);
  });
});
