// The Settings view's rules: the horizon as a number of years from this year
// or a custom end year, and the dashboard table's month count kept in local
// storage.
import type { Settings } from '../../answers';
import limits from '../../limits.json';
import { readEndYear } from '../../format/inputRules';
import { formatMonthLong, monthKeyOf, type YearMonth } from '../../format/months';
import { readStorage, writeStorage } from '../../storage';

export type HorizonChoice = number | 'custom';

const horizonYears = [20, 25, 30, 35, 40, 45, 50] as const;
// A new file's horizon, and the one shown while no settings are read.
export const DEFAULT_HORIZON_YEARS: number = limits.default_horizon_years;

export const horizonOptions: readonly { value: string; label: string }[] = [
  ...horizonYears.map((n) => ({ value: String(n), label: `${n} years` })),
  { value: 'custom', label: 'Custom year…' },
];

export const tableMonthOptions: readonly { value: number; label: string }[] = [
  { value: 12, label: '12 months (1 year)' },
  { value: 24, label: '24 months (2 years)' },
  { value: 36, label: '36 months (3 years)' },
  { value: 60, label: '60 months (5 years)' },
  { value: 120, label: '120 months (10 years)' },
  { value: 240, label: '240 months (20 years)' },
];

// The choice that shows an end year: its distance from this year when that
// is one of the offered spans, else custom.
export function horizonChoiceFor(endYear: number, thisYear: number): HorizonChoice {
  const years = endYear - thisYear;
  return (horizonYears as readonly number[]).includes(years) ? years : 'custom';
}

// The end year once a choice is made; custom keeps the current end year.
export function endYearForChoice(choice: HorizonChoice, thisYear: number, endYear: number): number {
  return choice === 'custom' ? endYear : thisYear + choice;
}

export interface Horizon {
  // The last end year the form can send; the callout shows it.
  endYear: number;
  choice: HorizonChoice;
  // The custom field's text, and why it is no end year (null when it is).
  customText: string;
  reason: string | null;
}

export function horizonOf(endYear: number, thisYear: number): Horizon {
  return { endYear, choice: horizonChoiceFor(endYear, thisYear), customText: String(endYear), reason: null };
}

export const storedEndYear = (settings: Settings, thisYear: number) =>
  settings.projection_end_year ?? thisYear + DEFAULT_HORIZON_YEARS;

export function horizonChosen(choice: HorizonChoice, thisYear: number, h: Horizon): Horizon {
  const endYear = endYearForChoice(choice, thisYear, h.endYear);
  return { endYear, choice, customText: String(endYear), reason: null };
}

// A custom text that is no end year keeps the last one that was.
export function horizonTyped(text: string, thisYear: number, h: Horizon): Horizon {
  const read = readEndYear(text, thisYear);
  return { ...h, customText: text, endYear: read.value ?? h.endYear, reason: read.reason };
}

// What the callout under the horizon says. The forecast runs from this
// month through January of its end year (its last month), so both are named
// and the span counts the months it covers, this one included: on 15
// December 2026 an end year of 2027 is two months, not a year. The year shown
// is the one Save would send; while the custom field holds a year it
// refuses, nothing new would be sent, so the callout speaks of the saved
// horizon instead, and says that it is kept.
export type HorizonCallout =
  | { kind: 'ahead'; span: string; from: string; through: string; kept: boolean }
  | { kind: 'passed'; endYear: number };

// "2 months", "1 year", "39 years and 11 months".
export function spanText(months: number): string {
  const count = (n: number, one: string) => `${n} ${one}${n === 1 ? '' : 's'}`;
  const years = Math.floor(months / 12);
  const rest = months % 12;
  if (years === 0) return count(rest, 'month');
  return rest === 0 ? count(years, 'year') : `${count(years, 'year')} and ${count(rest, 'month')}`;
}

export function horizonCallout(
  { endYear, savedEndYear, refused }: { endYear: number; savedEndYear: number; refused: boolean },
  thisMonth: YearMonth,
): HorizonCallout {
  const year = refused ? savedEndYear : endYear;
  const months = (year - thisMonth.year) * 12 + (1 - thisMonth.month) + 1;
  if (months <= 0) return { kind: 'passed', endYear: year };
  return {
    kind: 'ahead',
    span: spanText(months),
    from: formatMonthLong(monthKeyOf(thisMonth)),
    through: formatMonthLong(monthKeyOf({ year, month: 1 })),
    kept: refused,
  };
}

export const TABLE_MONTHS_KEY = 'forecast_months_display';
export const DEFAULT_TABLE_MONTHS = 24;

export function readTableMonths(): number {
  const stored = Number(readStorage(TABLE_MONTHS_KEY));
  return tableMonthOptions.some((o) => o.value === stored) ? stored : DEFAULT_TABLE_MONTHS;
}

export function writeTableMonths(months: number): void {
  writeStorage(TABLE_MONTHS_KEY, String(months));
}
