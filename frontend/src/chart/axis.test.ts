import { describe, expect, it } from 'vitest';
import { axisLabels } from './axis';
import { distinctColors } from './colors';

describe('axisLabels', () => {
  it.each([
    ['millions and hundreds of thousands in one unit', [0, 313915.835, 627831.67, 941747.505, 1255663.34], ['$0', '$0.31M', '$0.63M', '$0.94M', '$1.26M']],
    ['thousands, whole', [0, 25000, 50000, 75000, 100000], ['$0', '$25K', '$50K', '$75K', '$100K']],
    ['thousands that need a decimal to stay apart', [10000, 10250, 10500, 10750, 11000], ['$10.00K', '$10.25K', '$10.50K', '$10.75K', '$11.00K']],
    ['small amounts in dollars', [0, 2500, 5000, 7500, 10000 - 1], ['$0', '$2,500', '$5,000', '$7,500', '$9,999']],
    ['a flat chart', [0, 0.25, 0.5, 0.75, 1], ['$0', '$0.25', '$0.50', '$0.75', '$1.00']],
    ['a balance in the trillions', [0, 24704321000000, 49408642000000, 74112963000000, 98817284000000], ['$0', '$25T', '$49T', '$74T', '$99T']],
    ['both signs', [-2000000, -500000, 1000000, 2500000, 4000000], ['−$2.0M', '−$0.5M', '$1.0M', '$2.5M', '$4.0M']],
  ])('%s', (_, values, labels) => {
    expect(axisLabels(values)).toEqual(labels);
  });

  it('never mixes units on one axis', () => {
    const labels = axisLabels([0, 999999, 1999998, 2999997, 3999996]);
    expect(labels.every((l) => l === '$0' || l.endsWith('M'))).toBe(true);
  });
});

describe('distinctColors', () => {
  it('keeps distinct colours and gives a repeated one a spare no other line wants', () => {
    expect(distinctColors(['#F59E0B', '#34D399'])).toEqual(['#F59E0B', '#34D399']);
    const got = distinctColors(['#34D399', '#f472b6', '#34d399', '#F472B6'], ['#F472B6', '#111111', '#222222']);
    expect(got).toEqual(['#34D399', '#f472b6', '#111111', '#222222']);
    // A spare that a later line wants is left to it: the later line keeps its own.
    expect(distinctColors(['#111111', '#111111', '#E879F9'])).toEqual(['#111111', '#FACC15', '#E879F9']);
  });

  it('twelve account lines and the totals all differ', () => {
    const palette = ['#F59E0B', '#38BDF8', '#34D399', '#F472B6', '#A78BFA', '#FB923C', '#22D3EE', '#4ADE80'];
    const wanted = ['#34D399', '#F87171', '#F59E0B', ...Array.from({ length: 12 }, (_, i) => palette[(i + 3) % 8])];
    const got = distinctColors(wanted);
    expect(new Set(got.map((c) => c.toUpperCase())).size).toBe(wanted.length);
  });
});
