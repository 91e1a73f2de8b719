import { describe, expect, it } from 'vitest';
import { ratePercentShown, ratePercentText } from './rates';

describe('rates as percentages', () => {
  it.each([
    [0.199, '19.9'],
    [0.0675, '6.75'],
    [0.035, '3.5'],
    [0.07, '7'],
    [null, ''],
  ])('%s shows %j', (rate, text) => {
    expect(ratePercentText(rate)).toBe(text);
  });

  it.each([
    [0.2499, '24.99'], // an APR typed as 24.99 is not shown as 25.0
    [0.199, '19.9'],
    [0.03, '3.0'],
    [0.0425, '4.25'],
    [0.12345, '12.345'],
    [0, '0.0'],
  ])('%s reads %j in words', (rate, text) => {
    expect(ratePercentShown(rate)).toBe(text);
  });
});
