// Which month class the shown month is in, which rows may be ticked in it and
// how the month picker steps. Months are keys "YYYY-MM-01" throughout;
// "today" is passed in as the key of the current month so that nothing here
// reads the clock.
import { addMonths, monthKeyOf, parseYearMonth } from '../../format/months';

// past: before this month; current: this month; next: the month after it;
// later: every month after next. Next and later together are the future.
export type MonthClass = 'past' | 'current' | 'next' | 'later';

export function monthClass(monthKey: string, todayKey: string): MonthClass {
  const shown = parseYearMonth(monthKey);
  const today = parseYearMonth(todayKey);
  if (!shown || !today) return 'current';
  const diff = shown.year * 12 + shown.month - (today.year * 12 + today.month);
  if (diff < 0) return 'past';
  if (diff === 0) return 'current';
  return diff === 1 ? 'next' : 'later';
}

export const isFuture = (cls: MonthClass) => cls === 'next' || cls === 'later';

// Ticks are allowed this month and next, in a later month only while the
// user has unlocked it, and never in the past.
export function canToggle(cls: MonthClass, unlocked: boolean): boolean {
  if (cls === 'current' || cls === 'next') return true;
  return cls === 'later' && unlocked;
}

// The key of a month handed over by another view (any "YYYY-MM..." text), or
// today's key when there is none or it is not a month.
export function normalizeMonthKey(month: string | null | undefined, todayKey: string): string {
  const ym = parseYearMonth(month);
  return ym ? monthKeyOf(ym) : todayKey;
}

// A step of the month or year picker; a step that would leave the years from
// `firstYear` to `lastYear` leaves the month as it is.
export function stepMonth(monthKey: string, months: number, firstYear: number, lastYear: number, lastKey?: string): string {
  const ym = parseYearMonth(monthKey);
  if (!ym) return monthKey;
  const next = addMonths(ym, months);
  if (next.year < firstYear || next.year > lastYear) return monthKey;
  const key = monthKeyOf(next);
  return lastKey !== undefined && key > lastKey && months > 0 ? monthKey : key;
}

// The month a choice of month or year lands on, kept at or before the last
// month offered (the projection's last month: later ones are no forecast).
export function clampMonth(key: string, lastKey?: string): string {
  return lastKey !== undefined && key > lastKey ? lastKey : key;
}
