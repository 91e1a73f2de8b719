// A seasonal bill's amount for each calendar month. A month left empty uses
// the bill's default amount, so emptying a month and saving it removes that
// month's amount; 0 is an amount like any other. Enter in a month's field
// saves that month, as its Save button does.
import { useState } from 'react';
import type { Bill } from '../../answers';
import { formatMoney } from '../../format/money';
import { plainError } from '../../format/errors';
import { monthNames } from '../../format/months';
import { MoneyInput } from '../../widgets/form';
import { Button } from '../../widgets/Button';
import { seasonalSave } from './billRules';
import { FieldsLocked, useDirty } from '../../widgets/unsaved';
import { useSeasonalOverrides } from './useBillsData';

export interface SeasonalAmountsGridProps {
  bill: Bill;
  onClose: () => void;
}

const months = monthNames.map((name, i) => ({ name, number: i + 1 }));

export function SeasonalAmountsGrid({ bill }: SeasonalAmountsGridProps) {
  // The field texts, and the stored amounts they are compared with: a row
  // whose text differs is unsaved (asked about on closing), and a month
  // without a stored amount has nothing to remove.
  const [amounts, setAmounts] = useState<Record<number, string>>({});
  const [stored, setStored] = useState<Record<number, string>>({});
  const [saving, setSaving] = useState<number | null>(null);

  const overrides = useSeasonalOverrides(bill.id, (byMonth) => {
    setAmounts((typed) => ({ ...byMonth, ...typed }));
    setStored(byMonth);
  });

  const changed = (number: number) => (amounts[number] ?? '') !== (stored[number] ?? '');
  useDirty(months.some(({ number }) => changed(number)));

  // A refused amount says why beside the month; a failed save says so.
  const [reasons, setReasons] = useState<Record<number, string | null>>({});
  const save = async (number: number, name: string) => {
    if (saving !== null || !changed(number)) return;
    const action = seasonalSave(amounts[number] ?? '', stored[number] !== undefined);
    if (action.kind === 'refused') {
      setReasons((r) => ({ ...r, [number]: action.reason }));
      return;
    }
    setReasons((r) => ({ ...r, [number]: null }));
    if (action.kind === 'none') {
      setAmounts((a) => ({ ...a, [number]: '' }));
      return;
    }
    setSaving(number);
    try {
      if (action.kind === 'remove') {
        await overrides.remove(number, name);
        setAmounts((a) => ({ ...a, [number]: '' }));
        setStored(({ [number]: _gone, ...rest }) => rest);
      } else {
        const row = await overrides.save(number, name, action.amount);
        setAmounts((a) => ({ ...a, [number]: String(row.amount) }));
        setStored((st) => ({ ...st, [number]: String(row.amount) }));
      }
    } catch (e) {
      setReasons((r) => ({ ...r, [number]: plainError(e) }));
    } finally {
      setSaving(null);
    }
  };

  return (
    <div className="seasonal-grid">
      <p className="panel-hint">Set the expected amount for each calendar month. Leave blank to use the default amount.</p>
      {months.map(({ name, number }) => (
        // Each month is its own form, so Enter in its field saves that month.
        <form
          key={number}
          className="seasonal-row"
          onSubmit={(e) => {
            e.preventDefault();
            void save(number, name);
          }}
        >
          <label className="seasonal-label">
            <span className="seasonal-month">{name}</span>
            <FieldsLocked.Provider value={saving === number}>
              <MoneyInput
                value={amounts[number] ?? ''}
                placeholder={formatMoney(bill.default_amount)}
                onChange={(v) => {
                  setAmounts((a) => ({ ...a, [number]: v }));
                  setReasons((r) => ({ ...r, [number]: null }));
                }}
              />
            </FieldsLocked.Provider>
          </label>
          {reasons[number] && <div className="field-error" role="alert">{reasons[number]}</div>}
          <Button submit size="sm" variant="secondary" disabled={saving === number || !changed(number)}>
            {saving === number ? '…' : `Save`}
          </Button>
        </form>
      ))}
    </div>
  );
}
