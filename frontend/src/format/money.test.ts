import { describe, expect, it } from 'vitest';
import { formatMoney, formatMoneyCompact, formatSignedMoney, parseIntOrNull, parseMoney, toCents } from './money';

describe('formatMoney', () => {
  it.each([
    [null, false, '—'],
    [undefined, false, '—'],
    [Number.NaN, false, '—'],
    [Number.POSITIVE_INFINITY, true, '—'],
    [0, false, '$0.00'],
    [-0, false, '$0.00'],
    [-0.004, false, '$0.00'],
    [0.004, false, '$0.00'],
    [-0.006, false, '−$0.01'],
    [1234.5, false, '$1,234.50'],
    [-1234.5, false, '−$1,234.50'],
    [1234567.891, false, '$1,234,567.89'],
    [999_999, true, '$999,999.00'],
    [-999_999.99, true, '−$999,999.99'],
    [1_000_000, true, '$1M'],
    [1_250_000, true, '$1.3M'],
    [-1_250_000, true, '−$1.3M'],
    [2_340_000_000, true, '$2.3B'],
    [1_250_000, false, '$1,250,000.00'],
  ])('%s (compact %s) gives %s', (value, compact, expected) => {
    expect(formatMoney(value, compact)).toBe(expected);
  });

  it('compact form is formatMoney with compact set', () => {
    expect(formatMoneyCompact(1_250_000)).toBe('$1.3M');
    expect(formatMoneyCompact(12.5)).toBe('$12.50');
  });
});

describe('parseMoney', () => {
  it.each([
    ['$1,234.50', 1234.5],
    ['-$12.30', -12.3],
    ['−$12.30', -12.3], // the page's own minus sign reads back
    ['abc', 0],
    ['', 0],
    ['  7 ', 7],
    [42.25, 42.25],
    [Number.NaN, 0],
    [Number.NEGATIVE_INFINITY, 0],
    [null, 0],
    [undefined, 0],
    [true, 0],
  ])('%j reads %s', (value, expected) => {
    expect(parseMoney(value)).toBe(expected);
  });
});

describe('parseIntOrNull', () => {
  it.each([
    ['12.7', 127],
    [12.7, 12],
    [-12.7, -12],
    ['-42', -42],
    ['1,000', 1000],
    ['  ', null],
    ['', null],
    ['abc', null],
    ['-', null],
    [Number.NaN, null],
    [Number.POSITIVE_INFINITY, null],
    [null, null],
    [undefined, null],
  ])('%j reads %s', (value, expected) => {
    expect(parseIntOrNull(value)).toBe(expected);
  });
});

describe('amounts in cents and signed amounts', () => {
  it.each([
    [1000.10 - 600.05 - 400.05, 0],
    [-0.004, 0],
    [0.005, 1],
    [-12.345, -1234],
    [19.99, 1999],
  ])('toCents(%s) is %s', (value, cents) => {
    expect(toCents(value)).toBe(cents);
  });

  it.each([
    [0, '−', '$0.00'],
    [-0.001, '−', '$0.00'],
    [1e-14, '+', '$0.00'],
    [12.5, '−', '−$12.50'],
    [-12.5, '−', '−$12.50'],
    [3, '+', '+$3.00'],
    [null, '−', '—'],
  ] as const)('formatSignedMoney(%s, %s) is %s', (value, sign, text) => {
    expect(formatSignedMoney(value, sign)).toBe(text);
  });
});
