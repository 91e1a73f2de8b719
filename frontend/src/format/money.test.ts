import { describe, expect, it } from 'vitest';
import { formatMoney, formatSignedMoney, parseIntOrNull, toCents } from './money';

describe('formatMoney', () => {
  it.each([
    [null, '—'],
    [undefined, '—'],
    [Number.NaN, '—'],
    [Number.POSITIVE_INFINITY, '—'],
    [0, '$0.00'],
    [-0, '$0.00'],
    [-0.004, '$0.00'],
    [0.004, '$0.00'],
    [-0.006, '−$0.01'],
    [1234.5, '$1,234.50'],
    [-1234.5, '−$1,234.50'],
    [1234567.891, '$1,234,567.89'],
    [-999_999.99, '−$999,999.99'],
    [1_250_000, '$1,250,000.00'],
  ])('%s gives %s', (value, expected) => {
    expect(formatMoney(value)).toBe(expected);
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
