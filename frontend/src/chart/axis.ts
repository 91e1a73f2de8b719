// The value labels of a chart's axis, written in one form for the whole
// axis: trillions, billions, millions, thousands or dollars, chosen by the
// largest label, with as many decimals (up to two) as the labels need to
// stay distinct and close to their values. "$627,831.67" beside "$1.3M" made one axis read in two units.

import { MINUS } from '../format/money';

const units = [
  { from: 1e12, div: 1e12, suffix: 'T' },
  { from: 1e9, div: 1e9, suffix: 'B' },
  { from: 1_000_000, div: 1_000_000, suffix: 'M' },
  { from: 10_000, div: 1_000, suffix: 'K' },
  { from: 0, div: 1, suffix: '' },
];

function label(value: number, div: number, suffix: string, decimals: number): string {
  const scaled = Math.abs(value) / div;
  const rounded = Number(scaled.toFixed(decimals));
  if (rounded === 0) return '$0';
  const text = rounded.toLocaleString('en-US', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
  return `${value < 0 ? MINUS : ''}$${text}${suffix}`;
}

export function axisLabels(values: readonly number[]): string[] {
  const finite = values.filter((v) => Number.isFinite(v));
  const largest = Math.max(0, ...finite.map((v) => Math.abs(v)));
  const { div, suffix } = units.find((u) => largest >= u.from)!;
  const span = finite.length > 1 ? Math.max(...finite) - Math.min(...finite) : 0;
  // A label may miss its value by a tenth of the gap between two grid
  // lines (the span over four), no more.
  const slack = span / 40;
  for (let decimals = 0; decimals < 2; decimals++) {
    const texts = values.map((v) => label(v, div, suffix, decimals));
    const close = values.every((v) => Math.abs(Math.abs(v) / div - Number((Math.abs(v) / div).toFixed(decimals))) * div <= slack);
    if (close && new Set(texts).size === new Set(values).size) return texts;
  }
  return values.map((v) => label(v, div, suffix, 2));
}
