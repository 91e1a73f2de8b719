// The Cash Flow month chooser: a month select and a year select, each with
// steps, and "Today". Every change yields a month key.
import { Button } from '../../widgets/Button';
import { monthNames, parseYearMonth, monthKeyOf } from '../../format/months';
import { stepMonth } from './cashflow';

export interface MonthYearPickerProps {
  monthKey: string;
  onChange: (monthKey: string) => void;
  firstYear: number;
  lastYear: number;
  todayKey: string;
}

// A select with its two steps beside it.
function SteppedSelect({ label, value, options, onChange, back, forward }: {
  label: string;
  value: number;
  options: readonly { value: number; label: string }[];
  onChange: (value: number) => void;
  back: () => void;
  forward: () => void;
}) {
  return (
    <div className="cf-picker-group">
      <select className="input select cf-picker-select" aria-label={label} value={value} onChange={(e) => onChange(Number(e.target.value))}>
        {options.map((o) => (
          <option key={o.value} value={o.value}>{o.label}</option>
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

export function MonthYearPicker({ monthKey, onChange, firstYear, lastYear, todayKey }: MonthYearPickerProps) {
  const ym = parseYearMonth(monthKey) ?? parseYearMonth(todayKey)!;
  const years: { value: number; label: string }[] = [];
  for (let y = lastYear; y >= firstYear; y--) years.push({ value: y, label: String(y) });
  const step = (months: number) => {
    const next = stepMonth(monthKey, months, firstYear, lastYear);
    if (next !== monthKey) onChange(next);
  };

  return (
    <div className="cf-picker">
      <SteppedSelect
        label="Month"
        value={ym.month}
        options={monthOptions}
        onChange={(month) => onChange(monthKeyOf({ year: ym.year, month }))}
        back={() => step(-1)}
        forward={() => step(1)}
      />
      <SteppedSelect
        label="Year"
        value={ym.year}
        options={years}
        onChange={(year) => onChange(monthKeyOf({ year, month: ym.month }))}
        back={() => step(-12)}
        forward={() => step(12)}
      />
      <Button variant="secondary" size="sm" onClick={() => onChange(todayKey)}>Today</Button>
    </div>
  );
}
