// A month field ("YYYY-MM" or empty) with a pop-up year-and-month grid.
import { useContext, useId, useState } from 'react';
import { currentYearMonth, parseYearMonth, shortMonthNames, type YearMonth } from '../format/months';
import { FieldLabelId } from './form';
import { EditScopeContext, FieldsLocked } from './unsaved';
import { useOutsideClose } from './useOutsideClose';

export interface MonthPickerProps {
  value: string | null | undefined;
  onChange: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
}

const monthValue = ({ year, month }: YearMonth) => `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}`;

export function MonthPicker({ value, onChange: change, placeholder, disabled: off }: MonthPickerProps) {
  const [open, setOpen] = useState(false);
  // Read-only while its form's save runs; a pick counts as typing for the
  // enclosing panel's question on closing.
  const locked = useContext(FieldsLocked);
  const disabled = off || locked;
  const scope = useContext(EditScopeContext);
  const onChange = (v: string) => {
    scope?.typed();
    change(v);
  };
  const chosen = parseYearMonth(value);
  const today = currentYearMonth();
  const shownYear = chosen?.year ?? today.year;

  const root = useOutsideClose<HTMLDivElement>(open, () => setOpen(false));
  const labelId = useContext(FieldLabelId);
  const fieldId = useId();

  const pick = (ym: YearMonth | null) => {
    onChange(ym ? monthValue(ym) : '');
    setOpen(false);
  };
  // The arrows change the value at once, keeping its month (January when no
  // month was chosen yet).
  const stepYear = (delta: number) => onChange(monthValue({ year: shownYear + delta, month: chosen?.month ?? 1 }));

  const shown = chosen ? `${shortMonthNames[chosen.month - 1]} ${chosen.year}` : placeholder || 'Select month';

  // The month the grid's Tab stop is on: the chosen one, else this month,
  // else January.
  const anchor =
    chosen !== null && chosen.year === shownYear ? chosen.month : today.year === shownYear ? today.month : 1;
  const moveInGrid = (e: React.KeyboardEvent<HTMLDivElement>) => {
    const from = Number((e.target as HTMLElement).dataset.month);
    if (!from) return;
    const steps: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -4, ArrowDown: 4 };
    let to: number;
    if (e.key in steps) to = from + steps[e.key];
    else if (e.key === 'Home') to = 1;
    else if (e.key === 'End') to = 12;
    else return;
    e.preventDefault();
    if (to < 1 || to > 12) return;
    e.currentTarget.querySelector<HTMLButtonElement>(`[data-month="${to}"]`)?.focus();
  };

  return (
    <>
      <div className="month-picker" ref={root}>
        <button
          type="button"
          className={`input month-picker-field${chosen ? '' : ' month-picker-empty'}`}
          disabled={disabled}
          aria-labelledby={labelId === undefined ? undefined : `${labelId} ${fieldId}`}
          aria-expanded={open}
          onClick={() => setOpen((o) => !o)}
        >
          <span id={fieldId}>{shown}</span>
        </button>
        {open && !disabled && (
          // A press on the pop-up's own text must not reach an enclosing
          // <label>, which would click the field and close the pop-up.
          <div className="month-picker-pop" role="dialog" aria-label="Choose a month" onClick={(e) => e.preventDefault()}>
            <div className="month-picker-head">
              <button type="button" className="month-picker-arrow" aria-label="Previous year" onClick={() => stepYear(-1)}>‹</button>
              <span className="month-picker-year">{shownYear}</span>
              <button type="button" className="month-picker-arrow" aria-label="Next year" onClick={() => stepYear(1)}>›</button>
            </div>
            {/* One month is in the Tab order; the arrow keys move among the
                twelve (four to a row), Home and End go to January and December. */}
            <div className="month-picker-grid" onKeyDown={moveInGrid}>
              {shortMonthNames.map((name, i) => {
                const month = i + 1;
                const isChosen = chosen !== null && chosen.year === shownYear && chosen.month === month;
                const isCurrent = today.year === shownYear && today.month === month;
                return (
                  <button
                    type="button"
                    key={name}
                    tabIndex={month === anchor ? 0 : -1}
                    data-month={month}
                    aria-current={isChosen ? 'date' : undefined}
                    className={`month-picker-month${isChosen ? ' is-chosen' : ''}${isCurrent ? ' is-current' : ''}`}
                    onClick={() => pick({ year: shownYear, month })}
                  >
                    {name}
                  </button>
                );
              })}
            </div>
            <div className="month-picker-foot">
              <button type="button" className="month-picker-link" onClick={() => pick(null)}>Clear</button>
              <button type="button" className="month-picker-link" onClick={() => pick(today)}>This month</button>
            </div>
          </div>
        )}
      </div>
      {/* The value as a field holds it, for the enclosing panel to compare;
          outside the pop-up's element, whose first control takes the focus. */}
      <input type="hidden" value={value ?? ''} readOnly />
    </>
  );
}
