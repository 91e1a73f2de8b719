// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  customEndYear, endYearForChoice, horizonChoiceFor, readTableMonths, writeTableMonths, TABLE_MONTHS_KEY,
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

  it.each([
    ['2070', 2070, null],
    ['2028', 2028, null],
    ['2127', 2127, null],
    ['2027', null, 'Enter a whole year from 2028 to 2127'],
    ['1999', null, 'Enter a whole year from 2028 to 2127'],
    ['2128', null, 'Enter a whole year from 2028 to 2127'],
    ['-5', null, 'Enter a whole year from 2028 to 2127'],
    ['20.5', null, 'Enter a whole year, without a point'],
    ['', null, 'Enter a whole year'],
    ['-', null, 'Enter a whole year, without a point'],
  ])('the custom text %j in 2027 gives the end year %s', (text, value, reason) => {
    expect(customEndYear(text, 2027)).toEqual({ value, reason });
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
