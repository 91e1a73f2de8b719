// The Settings view's rules: the horizon as a number of years from this year
// or a custom end year, and the dashboard table's month count kept in local
// storage.
import { formatMonthLong, monthKeyOf } from '../../format/months';
import { readStorage, writeStorage } from '../../storage';

export type HorizonChoice = number | 'custom';

const horizonYears = [20, 25, 30, 35, 40, 45, 50] as const;
export const DEFAULT_HORIZON_YEARS = 40;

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

// What the callout under the horizon says. The forecast runs through
// January of its end year (its last month), so that month is named. The year
// shown is the one Save would send; while the custom field holds a year it
// refuses, nothing new would be sent, so the callout speaks of the saved
// horizon instead, and says that it is kept.
export type HorizonCallout =
  | { kind: 'ahead'; years: string; through: string; kept: boolean }
  | { kind: 'passed'; endYear: number };

export function horizonCallout(
  { endYear, savedEndYear, refused }: { endYear: number; savedEndYear: number; refused: boolean },
  thisYear: number,
): HorizonCallout {
  const year = refused ? savedEndYear : endYear;
  const years = year - thisYear;
  if (years <= 0) return { kind: 'passed', endYear: year };
  return {
    kind: 'ahead',
    years: `${years} ${years === 1 ? 'year' : 'years'}`,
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
