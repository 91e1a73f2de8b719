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

// The fraction as a percentage text with one decimal (0.025 is "2.5").
export function ratePercentOneDecimal(rate: number): string {
  return (rate * 100).toFixed(1);
}
