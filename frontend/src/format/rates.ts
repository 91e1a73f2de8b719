// Rates are stored as annual fractions (0.0425) and shown as percentages
// (4.25), without the binary noise of the arithmetic: 0.0675 shows as 6.75.
// A typed rate is read by format/inputRules.ts.

const clean = (n: number) => Number(n.toPrecision(12));

// The stored keys that hold a rate (a fraction), as the commands name them.
const RATE_KEYS: readonly string[] = ['interest_rate', 'escalation_rate', 'loan_annual_rate'];
export const isRateKey = (key: string) => RATE_KEYS.includes(key);

// The stored fraction as a percentage text; empty when there is no rate.
export function ratePercentText(rate: number | null | undefined): string {
  if (rate === null || rate === undefined || !Number.isFinite(rate)) return '';
  return String(clean(rate * 100));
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
