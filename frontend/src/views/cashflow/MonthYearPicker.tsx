// The Cash Flow month chooser: a month select and a year select, each with
// steps, and "Today". Every change yields a month key.
import { Button } from '../../widgets/Button';
import { monthNames, parseYearMonth, monthKeyOf } from '../../format/months';
import { clampMonth, stepMonth } from './months';

export interface MonthYearPickerProps {
  monthKey: string;
  onChange: (monthKey: string) => void;
  firstYear: number;
  lastYear: number;
  // The last month offered: the projection's last month, when one is held.
  lastMonthKey?: string;
  todayKey: string;
}

// A select with its two steps beside it.
function SteppedSelect({ label, value, options, onChange, back, forward }: {
  label: string;
  value: number;
  options: readonly { value: number; label: string; disabled?: boolean }[];
  onChange: (value: number) => void;
  back: () => void;
  forward: () => void;
}) {
  return (
    <div className="cf-picker-group">
      <select className="input select cf-picker-select" aria-label={label} value={value} onChange={(e) => onChange(Number(e.target.value))}>
        {options.map((o) => (
          <option key={o.value} value={o.value} disabled={o.disabled}>{o.label}</option>
        ))}
      </select>
      <span className="cf-picker-steps">
        <button type="button" className="cf-step" aria-label={`Previous ${label.toLowerCase()}`} onClick={back}>▲</button>
        <button type="button" className="cf-step" aria-label={`Next ${label.toLowerCase()}`} onClick={forward}>▼</button>
      </span>
    </div>
  );
}

const monthOptions = monthNames.map((name, i) => ({ value: i + 1, label: name }));

export function MonthYearPicker({ monthKey, onChange, firstYear, lastYear, lastMonthKey, todayKey }: MonthYearPickerProps) {
  const ym = parseYearMonth(monthKey) ?? parseYearMonth(todayKey)!;
  const last = parseYearMonth(lastMonthKey);
  const topYear = last ? Math.min(lastYear, last.year) : lastYear;
  const years: { value: number; label: string }[] = [];
  for (let y = topYear; y >= firstYear; y--) years.push({ value: y, label: String(y) });
  const months = monthOptions.map((o) => ({ ...o, disabled: last !== null && ym.year === last.year && o.value > last.month }));
  const step = (count: number) => {
    const next = stepMonth(monthKey, count, firstYear, topYear, lastMonthKey);
    if (next !== monthKey) onChange(next);
  };

  return (
    <div className="cf-picker">
      <SteppedSelect
        label="Month"
        value={ym.month}
        options={months}
        onChange={(month) => onChange(clampMonth(monthKeyOf({ year: ym.year, month }), lastMonthKey))}
        back={() => step(-1)}
        forward={() => step(1)}
      />
      <SteppedSelect
        label="Year"
        value={ym.year}
        options={years}
        onChange={(year) => onChange(clampMonth(monthKeyOf({ year, month: ym.month }), lastMonthKey))}
        back={() => step(-12)}
        forward={() => step(12)}
      />
      <Button variant="secondary" size="sm" onClick={() => onChange(todayKey)}>Today</Button>
    </div>
  );
}
