import { describe, expect, it } from 'vitest';
import { rangeText, readRangeText } from './range';

describe('a stored range read back', () => {
  // Every chart reads its stored range the same way: what rangeText writes,
  // and nothing else, is a range.
  it.each([
    ['null', null], ['12', 12], ['120', 120], [' 60 ', 60],
    [null, 7], ['', 7], ['abc', 7], ['0', 7], ['-5', 7],
    ['1.5', 7], ['2.5', 7], ['1e2', 7], ['0x10', 7], ['Infinity', 7], ['12px', 7],
  ])('%j reads as %j (7 the fallback)', (text, range) => {
    expect(readRangeText(text, 7)).toBe(range);
  });

  it.each([12, 24, 60, 120, null])('what rangeText writes for %j reads back as it', (range) => {
    expect(readRangeText(rangeText(range), 7)).toBe(range);
  });
});
