// How money is written and read back, and the keystroke filter of numeric
// inputs. Amounts are dollars; the interface writes them in US English.

const currency = new Intl.NumberFormat('en-US', {
  style: 'currency',
  currency: 'USD',
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

// The one minus sign of every amount the page writes, in money texts and
// beside them ("−$300.00", "− Regular bills"); a typed hyphen-minus still reads.
export const MINUS = '\u2212';

// "—" for a missing amount; a value under half a cent is written as $0.00, so
// a tiny negative remainder never shows as "−$0.00". A non-finite value (which
// the back end never sends as a number) also counts as missing. A negative
// amount is its magnitude behind MINUS, never the locale's hyphen.
export function formatMoney(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return '—';
  const v = Math.abs(value) < 0.005 ? 0 : value;
  const magnitude = Math.abs(v);
  const text = currency.format(magnitude);
  return v < 0 ? MINUS + text : text;
}

// An amount as whole cents, so comparisons ignore binary fractions
// (1000.10 − 600.05 − 400.05 is about 6e-14, which is no money at all).
export function toCents(value: number): number {
  const cents = Math.round(value * 100);
  return cents === 0 ? 0 : cents;
}

// A signed amount with its sign written apart ("−$12.50", "+$3.00"); an
// amount that rounds to no cents is written without a sign.
export function formatSignedMoney(value: number | null | undefined, sign: typeof MINUS | '+'): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return formatMoney(value);
  const text = formatMoney(Math.abs(value));
  return toCents(value) === 0 ? text : `${sign}${text}`;
}

// To the cent, halves up (Math.round's rule).
export function roundCents(value: number): number {
  return Math.round(value * 100) / 100;
}

// The sum of typed amounts, cleaned of binary fractions (0.1 + 0.2), so a
// balance stored from it is the one the user sees.
export function sumAmounts(amounts: readonly number[]): number {
  return Math.round(amounts.reduce((sum, v) => sum + v, 0) * 1e8) / 1e8;
}

// A finite number is truncated toward zero; a text keeps only digits and the
// minus sign (so "12.7" reads 127) and is read in base 10. Anything
// unreadable, blank or missing is null. Only for values a select chose (ids);
// a count typed by a person is read by readWhole, which refuses "12.7".
export function parseIntOrNull(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? Math.trunc(value) : null;
  if (typeof value !== 'string' || value.trim() === '') return null;
  const n = parseInt(value.replace(/[^0-9-]/g, ''), 10);
  return Number.isNaN(n) ? null : n;
}

// What a numeric field holds, for the keyboard it asks for.
export type NumericKind = 'money' | 'percent' | 'integer';
