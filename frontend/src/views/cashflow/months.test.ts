import { describe, expect, it } from 'vitest';
import { canToggle, monthClass, normalizeMonthKey, stepMonth } from './months';

const TODAY = '2027-03-01';

describe('months', () => {
  it.each([
    ['2027-02-01', 'past'],
    ['2026-12-01', 'past'],
    ['2027-03-01', 'current'],
    ['2027-04-01', 'next'],
    ['2027-05-01', 'later'],
    ['2030-01-01', 'later'],
  ] as const)('%s is %s against March 2027', (key, cls) => {
    expect(monthClass(key, TODAY)).toBe(cls);
  });

  it('the month after December is next across the year', () => {
    expect(monthClass('2028-01-01', '2027-12-01')).toBe('next');
  });

  it.each([
    // class, unlocked, may tick
    ['past', false, false],
    ['past', true, false],
    ['current', false, true],
    ['next', false, true],
    ['later', false, false],
    ['later', true, true],
  ] as const)('a %s month (unlocked %s) may be ticked: %s', (cls, unlocked, allowed) => {
    expect(canToggle(cls, unlocked)).toBe(allowed);
  });

  it.each([
    ['2027-12-01', 1, '2028-01-01'],
    ['2027-01-01', -1, '2026-12-01'],
    ['2027-05-01', 12, '2028-05-01'],
    ['2000-01-01', -1, '2000-01-01'], // would leave the first year
    ['2066-12-01', 1, '2066-12-01'], // would leave the last year
    ['2066-03-01', 12, '2066-03-01'],
    ['2000-06-01', -12, '2000-06-01'],
    ['2065-12-01', 1, '2066-01-01'], // into the last year
    ['2065-03-01', 12, '2066-03-01'],
    ['2001-01-01', -1, '2000-12-01'], // into the first year
  ])('a step from %s by %i months gives %s within 2000 to 2066', (from, by, to) => {
    expect(stepMonth(from, by, 2000, 2066)).toBe(to);
  });

  // The projection's last month, June 2031, is offered; the months after it are not.
  it.each([
    ['2031-05-01', 1, '2031-06-01'],
    ['2030-06-01', 12, '2031-06-01'],
    ['2031-06-01', 1, '2031-06-01'],
    ['2030-07-01', 12, '2030-07-01'],
    ['2031-06-01', -12, '2030-06-01'],
  ])('a step from %s by %i months up to the last month gives %s', (from, by, to) => {
    expect(stepMonth(from, by, 2000, 2031, '2031-06-01')).toBe(to);
  });

  it.each([
    ['2027-07-01', '2027-07-01'],
    ['2027-07', '2027-07-01'],
    ['2027-07-15', '2027-07-01'],
    [undefined, TODAY],
    ['', TODAY],
    ['2027-13-01', TODAY],
  ])('a handed-over month %s opens %s', (given, opened) => {
    expect(normalizeMonthKey(given, TODAY)).toBe(opened);
  });
});
