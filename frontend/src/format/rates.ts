// Rates are stored as annual fractions (0.0425) and entered as percentages
// (4.25). Both directions drop the binary noise of the arithmetic, so 19.9 is
// sent as 0.199 and 0.0675 shows as 6.75.

const clean = (n: number) => Number(n.toPrecision(12));

// The stored fraction as a percentage text; empty when there is no rate.
export function ratePercentText(rate: number | null | undefined): string {
  if (rate === null || rate === undefined || !Number.isFinite(rate)) return '';
  return String(clean(rate * 100));
}

// The entered percentage as a fraction; a blank field is no rate.
export function percentTextToRate(text: string | null | undefined): number | null {
  if (text === null || text === undefined || text.trim() === '') return null;
  const n = parseFloat(text.replace(/[^0-9.-]/g, ''));
  return Number.isFinite(n) ? clean(n / 100) : null;
}

// The fraction as a percentage rounded to hundredths (0.01834 is 1.83).
export function ratePercent(rate: number): number {
  return Math.round(rate * 100 * 100) / 100;
}

// The fraction as a percentage text in words, to the precision it was typed
// with and never fewer than one decimal: 0.2499 is "24.99" (not "25.0"),
// 0.199 is "19.9", 0.03 is "3.0".
export function ratePercentShown(rate: number): string {
  const percent = clean(rate * 100);
  return Number.isInteger(percent * 10) ? percent.toFixed(1) : String(percent);
}
