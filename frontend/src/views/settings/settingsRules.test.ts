// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  endYearForChoice, horizonChoiceFor, readTableMonths, writeTableMonths, TABLE_MONTHS_KEY,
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
