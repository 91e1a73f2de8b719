import { describe, expect, it } from 'vitest';
import { makeSettings } from '../testing/rows';
import { endYearPassed, projectionRefusal } from './refusal';

describe('a refused projection', () => {
  it.each([
    // end year, this month, passed
    [2027, '2027-03-01', true], // the forecast would end in January of this year: nothing left
    [2026, '2027-03-01', true],
    [2028, '2027-03-01', false],
  ])('end year %s in %s has passed: %s', (year, month, passed) => {
    expect(endYearPassed(makeSettings({ projection_end_year: year }), month)).toBe(passed);
  });

  it('without settings nothing is said to have passed', () => {
    expect(endYearPassed(null, '2027-03-01')).toBe(false);
  });

  it('no refusal, no notice', () => {
    expect(projectionRefusal(null, makeSettings({ projection_end_year: 2026 }), '2027-03-01')).toBeNull();
  });

  it('a passed end year gives its reason and the way out, whatever the refusal\'s words', () => {
    expect(projectionRefusal('project: end_month must be after start_month', makeSettings({ projection_end_year: 2027 }), '2027-03-01'))
      .toEqual({
        reason: 'Your forecast was set to end in January 2027, which has passed, so there is nothing left to project. Choose a later end year in Settings.',
        fix: 'settings',
      });
  });

  it('any other refusal is shown in its own words', () => {
    expect(projectionRefusal('end year out of range', makeSettings({ projection_end_year: 2060 }), '2027-03-01'))
      .toEqual({ reason: 'The forecast could not be made: end year out of range', fix: null });
  });
});
