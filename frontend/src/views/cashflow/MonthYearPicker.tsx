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

export function MonthYearPicker({ monthKey, onChange, firstYear, lastYear, todayKey }: MonthYearPickerProps) {
  const ym = parseYearMonth(monthKey) ?? parseYearMonth(todayKey)!;
  const years: number[] = [];
  for (let y = lastYear; y >= firstYear; y--) years.push(y);
  const step = (months: number) => {
    const next = stepMonth(monthKey, months, firstYear, lastYear);
    if (next !== monthKey) onChange(next);
  };

  return (
    <div className="cf-picker">
      <div className="cf-picker-group">
        <select
          className="input select cf-picker-select"
          aria-label="Month"
          value={ym.month}
          onChange={(e) => onChange(monthKeyOf({ year: ym.year, month: Number(e.target.value) }))}
        >
          {monthNames.map((name, i) => (
            <option key={name} value={i + 1}>{name}</option>
          ))}
        </select>
        <span className="cf-picker-steps">
          <button type="button" className="cf-step" aria-label="Previous month" onClick={() => step(-1)}>▲</button>
          <button type="button" className="cf-step" aria-label="Next month" onClick={() => step(1)}>▼</button>
        </span>
      </div>
      <div className="cf-picker-group">
        <select
          className="input select cf-picker-select"
          aria-label="Year"
          value={ym.year}
          onChange={(e) => onChange(monthKeyOf({ year: Number(e.target.value), month: ym.month }))}
        >
          {years.map((y) => (
            <option key={y} value={y}>{y}</option>
          ))}
        </select>
        <span className="cf-picker-steps">
          <button type="button" className="cf-step" aria-label="Previous year" onClick={() => step(-12)}>▲</button>
          <button type="button" className="cf-step" aria-label="Next year" onClick={() => step(12)}>▼</button>
        </span>
      </div>
      <Button variant="secondary" size="sm" onClick={() => onChange(todayKey)}>Today</Button>
    </div>
  );
}
