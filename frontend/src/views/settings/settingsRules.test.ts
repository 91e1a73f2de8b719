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
  // In 2027; the saved horizon ends in 2067.
  it.each([
    ['a valid year: its span, through January of it', 2047, false, { kind: 'ahead', years: '20 years', through: 'January 2047', kept: false }],
    ['one year is said in the singular', 2028, false, { kind: 'ahead', years: '1 year', through: 'January 2028', kept: false }],
    ['a refused year: the saved horizon, said to be kept', 2028, true, { kind: 'ahead', years: '40 years', through: 'January 2067', kept: true }],
    ['a year that has passed', 2027, false, { kind: 'passed', endYear: 2027 }],
  ] as const)('%s', (_, endYear, refused, callout) => {
    expect(horizonCallout({ endYear, savedEndYear: 2067, refused }, 2027)).toEqual(callout);
  });

  it('a refused year over a saved horizon that has passed says so', () => {
    expect(horizonCallout({ endYear: 2030, savedEndYear: 2026, refused: true }, 2027)).toEqual({ kind: 'passed', endYear: 2026 });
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
