import { describe, expect, it } from 'vitest';
import { anchorShift, pageTarget, rangeAround, rangeInBand, rowOffsets, windowPieces } from './rowWindow';

describe('rowOffsets', () => {
  it('gives each row its top and the whole height last', () => {
    expect([...rowOffsets(3, (i) => [10, 20, 30][i])]).toEqual([0, 10, 30, 60]);
    expect([...rowOffsets(0, () => 10)]).toEqual([0]);
  });
});

describe('rangeInBand', () => {
  // Ten rows of 10 px: row i spans [10i, 10i + 10).
  const tens = rowOffsets(10, () => 10);
  it.each([
    ['the band at the top', 0, 25, { start: 0, end: 3 }],
    ['a band starting inside a row keeps that row', 15, 35, { start: 1, end: 4 }],
    ['a band ending on a row boundary leaves the next row out', 20, 40, { start: 2, end: 4 }],
    ['a band reaching above the list starts at its first row', -500, 5, { start: 0, end: 1 }],
    ['a band past the end stops at the last row', 85, 5000, { start: 8, end: 10 }],
    ['a band wholly below the list draws nothing', 100, 200, { start: 10, end: 10 }],
    ['a band wholly above the list draws nothing', -300, -10, { start: 0, end: 0 }],
    ['a band over the whole list draws it all', -1, 101, { start: 0, end: 10 }],
  ])('%s', (_, top, bottom, range) => {
    expect(rangeInBand(tens, top, bottom)).toEqual(range);
  });

  it('follows rows of different heights', () => {
    const mixed = rowOffsets(4, (i) => [50, 10, 10, 100][i]); // tops 0, 50, 60, 70; end 170
    expect(rangeInBand(mixed, 55, 65)).toEqual({ start: 1, end: 3 });
    expect(rangeInBand(mixed, 75, 80)).toEqual({ start: 3, end: 4 });
  });

  it('draws nothing of an empty list', () => {
    expect(rangeInBand(rowOffsets(0, () => 10), 0, 100)).toEqual({ start: 0, end: 0 });
  });
});

describe('anchorShift', () => {
  // Ten rows estimated at 10 px; rows 2 and 8 measured at 30.
  const was = rowOffsets(10, () => 10);
  const now = rowOffsets(10, (i) => (i === 2 || i === 8 ? 30 : 10));
  it.each([
    ['a view at the top stays there', 0, 30, null, 0],
    ['the first row in view keeps its place: one taller row above it', 40, 30, null, 20],
    ['a row straddling the view\'s top is held itself', 25, 30, null, 0],
    ['the focused row in view is held rather than the first', 25, 30, 5, 20],
    ['a focused row out of view is not', 40, 30, 1, 20],
    ['the list\'s end in view stays in view as the list grows', 75, 30, null, 40],
  ])('%s', (_, top, height, focused, shift) => {
    expect(anchorShift(was, now, top, height, focused)).toBe(shift);
  });

  it('leaves a view at the end alone when the list grew shorter (the browser has held it)', () => {
    expect(anchorShift(now, was, 100, 30)).toBe(0);
  });
});

describe('windowPieces', () => {
  // Ten rows of 10 px.
  const tens = rowOffsets(10, () => 10);
  it.each([
    ['runs that meet are joined, a spacer stands in for each gap',
      [{ start: 6, end: 8 }, { start: 1, end: 3 }, { start: 2, end: 4 }],
      [{ start: 1, end: 4, before: 10 }, { start: 6, end: 8, before: 20 }], 20],
    ['one range over the whole list', [{ start: 0, end: 10 }], [{ start: 0, end: 10, before: 0 }], 0],
    ['a range inside another keeps the outer one whole (a focused row in the view)',
      [{ start: 0, end: 9 }, { start: 2, end: 5 }], [{ start: 0, end: 9, before: 0 }], 10],
    ['a range inside another, given first', [{ start: 3, end: 4 }, { start: 1, end: 8 }], [{ start: 1, end: 8, before: 10 }], 20],
    ['a range touching the end of another joins it', [{ start: 2, end: 5 }, { start: 5, end: 7 }], [{ start: 2, end: 7, before: 20 }], 30],
    ['a range after a longer one that overlaps it only in part',
      [{ start: 0, end: 6 }, { start: 1, end: 3 }, { start: 4, end: 9 }], [{ start: 0, end: 9, before: 0 }], 10],
    // A list grown shorter than the ranges kept from its longer drawing.
    ['a range past a shrunk list\'s end is cut at its last row', [{ start: 7, end: 40 }], [{ start: 7, end: 10, before: 70 }], 0],
    ['a range wholly past the end draws nothing', [{ start: 20, end: 30 }], [], 100],
    ['an empty range draws nothing', [{ start: 4, end: 4 }], [], 100],
    ['the range kept around a focused row a shrunk list no longer has', [{ start: 0, end: 4 }, { start: 17, end: 24 }], [{ start: 0, end: 4, before: 0 }], 60],
  ])('%s', (_, ranges, pieces, after) => {
    expect(windowPieces(tens, ranges)).toEqual({ pieces, after });
  });

  it('gives every spacer a height in pixels when the list is empty or shrank', () => {
    for (const offsets of [rowOffsets(0, () => 10), rowOffsets(3, () => 10)]) {
      const { pieces, after } = windowPieces(offsets, [{ start: 50, end: 90 }, { start: 2, end: 60 }]);
      expect([...pieces.map((p) => p.before), after].every(Number.isFinite)).toBe(true);
    }
  });
});

describe('rangeAround', () => {
  it.each([
    ['a row in the middle keeps three either side', 50, 100, { start: 47, end: 54 }],
    ['the first row', 0, 100, { start: 0, end: 4 }],
    ['the last row', 99, 100, { start: 96, end: 100 }],
  ])('%s', (_, at, count, range) => {
    expect(rangeAround(at, count)).toEqual(range);
  });
});

describe('pageTarget', () => {
  const tens = rowOffsets(10, () => 10);
  it.each([
    ['a page on', 2, 30, true, 5],
    ['a page back', 5, 30, false, 2],
    ['no further than the last row', 8, 30, true, 9],
    ['no further back than the first', 1, 30, false, 0],
    ['a row taller than the view still moves one row', 4, 5, true, 5],
  ])('%s', (_, from, height, forward, to) => {
    expect(pageTarget(tens, from, height, forward)).toBe(to);
  });
});
