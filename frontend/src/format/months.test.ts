import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  addMonths, currentMonthKey, daysInMonth, formatMonthLong, formatMonthTick, fromMonthInput, parseYearMonth, toMonthInput, toMonthKey,
} from './months';

afterEach(() => {
  vi.useRealTimers();
});

describe('month keys', () => {
  it('takes the month of a local date, including the last instant of a month', () => {
    expect(toMonthKey(new Date(2026, 0, 31, 23, 59, 59))).toBe('2026-01-01');
    expect(toMonthKey(new Date(2026, 11, 1, 0, 0, 0))).toBe('2026-12-01');
  });

  it('today gives the current local month', () => {
    vi.useFakeTimers({ now: new Date(2026, 2, 31, 23, 30) });
    expect(currentMonthKey()).toBe('2026-03-01');
  });

  it.each([
    [{ year: 2026, month: 12 }, 1, { year: 2027, month: 1 }],
    [{ year: 2026, month: 1 }, -1, { year: 2025, month: 12 }],
    [{ year: 2026, month: 3 }, -27, { year: 2023, month: 12 }],
    [{ year: 2026, month: 3 }, 0, { year: 2026, month: 3 }],
  ])('addMonths(%j, %i) is %j', (from, count, expected) => {
    expect(addMonths(from, count)).toEqual(expected);
  });

  // Every fourth year is a leap year, but not a century, unless divisible by 400.
  it.each([
    [2024, 2, 29], [2027, 2, 28], [1900, 2, 28], [2100, 2, 28], [2000, 2, 29], [2400, 2, 29],
    [2000, 1, 31], [2000, 4, 30], [2100, 12, 31],
  ])('daysInMonth(%i, %i) is %i', (year, month, days) => {
    expect(daysInMonth(year, month)).toBe(days);
  });

  it.each([
    ['2026-01-01', { year: 2026, month: 1 }],
    ['2026-12', { year: 2026, month: 12 }],
    ['2026-13-01', null],
    ['2026-00-01', null],
    ['soon', null],
    ['', null],
  ])('parseYearMonth(%s)', (text, expected) => {
    expect(parseYearMonth(text)).toEqual(expected);
  });
});

describe('month texts', () => {
  it.each([
    ['2026-01-01', 'January 2026'],
    ['2031-12-01', 'December 2031'],
    ['', '—'],
    [null, '—'],
  ])('formatMonthLong(%s) is %s', (key, expected) => {
    expect(formatMonthLong(key)).toBe(expected);
  });

  it.each([
    ['2026-01-01', 1, "Jan '26"],
    ['2026-01-01', 8, "Jan '26"],
    ['2026-01-01', 9, '2026'],
    ['2031-07-01', 12, '2031'],
    ['2000-10-01', undefined, "Oct '00"],
    ['', 1, ''],
  ])('formatMonthTick(%s, %s) is %s', (key, step, expected) => {
    expect(formatMonthTick(key, step)).toBe(expected);
  });

  it('converts between month keys and month form values', () => {
    expect(toMonthInput('2026-03-01')).toBe('2026-03');
    expect(toMonthInput('')).toBe('');
    expect(toMonthInput(null)).toBe('');
    expect(fromMonthInput('2026-03')).toBe('2026-03-01');
    expect(fromMonthInput('')).toBeNull();
  });
});
