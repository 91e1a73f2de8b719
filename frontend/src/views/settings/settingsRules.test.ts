// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  endYearForChoice, horizonCallout, horizonChoiceFor, readTableMonths, writeTableMonths, TABLE_MONTHS_KEY,
} from './settingsRules';

describe('the horizon', () => {
  it.each([
    [2067, 40],
    [2047, 20],
    [2077, 50],
    [2052, 25],
    [2064, 'custom'], // 37 years
    [2027, 'custom'],
    [2100, 'custom'],
  ])('an end year of %i in 2027 is the choice %s', (endYear, choice) => {
    expect(horizonChoiceFor(endYear, 2027)).toBe(choice);
  });

  it('a number of years counts from this year; custom keeps the end year', () => {
    expect(endYearForChoice(25, 2027, 2064)).toBe(2052);
    expect(endYearForChoice('custom', 2027, 2064)).toBe(2064);
  });
});

describe('the horizon callout', () => {
  // The span counts the months the forecast covers, this one included,
  // through January of the end year.
  const march2027 = { year: 2027, month: 3 };
  const ahead = (span: string, from: string, through: string, kept = false) => ({ kind: 'ahead', span, from, through, kept });
  it.each([
    ['a preset in March: its months, not end year minus this year', 2047, false, march2027, ahead('19 years and 11 months', 'March 2027', 'January 2047')],
    ['an end year next year, in December: two months', 2027, false, { year: 2026, month: 12 }, ahead('2 months', 'December 2026', 'January 2027')],
    ['next year, in January: a year and a month', 2028, false, { year: 2027, month: 1 }, ahead('1 year and 1 month', 'January 2027', 'January 2028')],
    ['next year, in February: a whole year', 2028, false, { year: 2027, month: 2 }, ahead('1 year', 'February 2027', 'January 2028')],
    ['this year, in January: this month alone', 2027, false, { year: 2027, month: 1 }, ahead('1 month', 'January 2027', 'January 2027')],
    ['a refused year: the saved horizon, said to be kept', 2028, true, march2027, ahead('39 years and 11 months', 'March 2027', 'January 2067', true)],
    ['a year whose January has passed', 2027, false, march2027, { kind: 'passed', endYear: 2027 }],
    // The month after the last one: nothing is left, not "0 months".
    ['a year whose January has just passed, in February', 2027, false, { year: 2027, month: 2 }, { kind: 'passed', endYear: 2027 }],
  ] as const)('%s', (_, endYear, refused, today, callout) => {
    expect(horizonCallout({ endYear, savedEndYear: 2067, refused }, today)).toEqual(callout);
  });

  it('every preset chosen on 15 December 2026 says the months it covers', () => {
    const december = { year: 2026, month: 12 };
    const spans = [20, 25, 30, 35, 40, 45, 50].map((n) => {
      const c = horizonCallout({ endYear: endYearForChoice(n, 2026, 2066), savedEndYear: 2066, refused: false }, december);
      return c.kind === 'ahead' ? c.span : null;
    });
    expect(spans).toEqual([
      '19 years and 2 months', '24 years and 2 months', '29 years and 2 months', '34 years and 2 months',
      '39 years and 2 months', '44 years and 2 months', '49 years and 2 months',
    ]);
  });

  it('a refused year over a saved horizon that has passed says so', () => {
    expect(horizonCallout({ endYear: 2030, savedEndYear: 2026, refused: true }, march2027)).toEqual({ kind: 'passed', endYear: 2026 });
  });
});

describe('the table months', () => {
  beforeEach(() => localStorage.clear());

  it('defaults to 24, reads back a stored choice and ignores one that is not offered', () => {
    expect(readTableMonths()).toBe(24);
    writeTableMonths(60);
    expect(localStorage.getItem(TABLE_MONTHS_KEY)).toBe('60');
    expect(readTableMonths()).toBe(60);
    localStorage.setItem(TABLE_MONTHS_KEY, '48');
    expect(readTableMonths()).toBe(24);
  });
});
