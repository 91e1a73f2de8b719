import { describe, expect, it } from 'vitest';
import { rangeInBand, rowOffsets } from './rowWindow';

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
