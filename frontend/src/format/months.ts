// Month keys ("YYYY-MM-01", the months the back end speaks) and the
// "YYYY-MM" values of month form controls. Dates are taken in the machine's
// local time zone; a key is read by its digits, never through Date parsing
// (which would read "YYYY-MM-DD" as UTC and can land on the previous day).

export const monthNames = [
  'January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December',
] as const;

export const shortMonthNames = [
  'Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec',
] as const;

export interface YearMonth {
  year: number;
  month: number; // 1 to 12
}

// The year and month of a key or form value; null when it does not start
// with "YYYY-MM" and a month from 1 to 12.
export function parseYearMonth(text: string | null | undefined): YearMonth | null {
  const m = /^(\d{4})-(\d{2})/.exec(text ?? '');
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  return month >= 1 && month <= 12 ? { year, month } : null;
}

const pad2 = (n: number) => String(n).padStart(2, '0');

export function monthKeyOf({ year, month }: YearMonth): string {
  return `${String(year).padStart(4, '0')}-${pad2(month)}-01`;
}

// The days of a month of the Gregorian calendar (month 1 to 12).
export function daysInMonth(year: number, month: number): number {
  if (month === 2) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

// The month `count` months after (before, when negative) the given one.
export function addMonths({ year, month }: YearMonth, count: number): YearMonth {
  const index = year * 12 + (month - 1) + count;
  return { year: Math.floor(index / 12), month: (((index % 12) + 12) % 12) + 1 };
}

// The key `count` months after (before, when negative) a key; a text that is
// no month stays as it is.
export function shiftMonthKey(key: string, count: number): string {
  const ym = parseYearMonth(key);
  return ym ? monthKeyOf(addMonths(ym, count)) : key;
}

export function toMonthKey(date: Date): string {
  return monthKeyOf({ year: date.getFullYear(), month: date.getMonth() + 1 });
}

export function currentMonthKey(): string {
  return toMonthKey(new Date());
}

export function currentYearMonth(): YearMonth {
  const now = new Date();
  return { year: now.getFullYear(), month: now.getMonth() + 1 };
}

// A month as the page writes it, "March 2027" (or "Mar 2027"): in the page's
// own language, whatever the system's locale, as every month name here is.
export function monthYearText({ year, month }: YearMonth, style: 'long' | 'short' = 'long'): string {
  return `${(style === 'long' ? monthNames : shortMonthNames)[month - 1]} ${year}`;
}

export function formatMonthLong(key: string | null | undefined): string {
  const ym = parseYearMonth(key);
  if (!ym) return key ? key : '—';
  return monthYearText(ym);
}

// Chart ticks: the year alone when ticks are 9 or more months apart.
export function formatMonthTick(key: string | null | undefined, step = 1): string {
  const ym = parseYearMonth(key);
  if (!ym) return '';
  if (step >= 9) return String(ym.year);
  return `${shortMonthNames[ym.month - 1]} '${String(ym.year).slice(-2)}`;
}

export function toMonthInput(key: string | null | undefined): string {
  return key ? key.slice(0, 7) : '';
}

export function fromMonthInput(value: string | null | undefined): string | null {
  return value ? `${value}-01` : null;
}

// A month the back end requires. The form's own check keeps its save
// disabled while the month is empty; should a save get past that, it fails
// here with the check's words instead of sending a body without the month.
export function requiredMonthInput(value: string | null | undefined, reason: string): string {
  const month = fromMonthInput(value);
  if (month === null) throw new Error(reason);
  return month;
}
