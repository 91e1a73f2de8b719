// A seasonal bill's amount for each calendar month. A month left empty uses
// the bill's default amount, so emptying a month and saving it removes that
// month's amount; 0 is an amount like any other.
import { useEffect, useState } from 'react';
import { Api } from '../../api';
import type { Bill } from '../../answers';
import { formatMoney } from '../../format/money';
import { plainError } from '../../format/errors';
import { monthNames } from '../../format/months';
import { useApp } from '../../store/AppProvider';
import { MoneyInput } from '../../widgets/form';
import { Button } from '../../widgets/Button';
import { seasonalSave } from './billRules';

export interface SeasonalAmountsGridProps {
  bill: Bill;
  onClose: () => void;
}

const months = monthNames.map((name, i) => ({ name, number: i + 1 }));

export function SeasonalAmountsGrid({ bill }: SeasonalAmountsGridProps) {
  const { notify } = useApp();
  const [amounts, setAmounts] = useState<Record<number, string>>({});
  const [saving, setSaving] = useState<number | null>(null);

  useEffect(() => {
    let live = true;
    Api.listOverrides(bill.id)
      .then((rows) => {
        if (!live) return;
        const byMonth: Record<number, string> = {};
        for (const r of rows) byMonth[r.month_number] = String(r.amount);
        setAmounts(byMonth);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [bill.id]);

  // A refused amount says why beside the month; a failed save says so.
  const [reasons, setReasons] = useState<Record<number, string | null>>({});
  const save = async (number: number, name: string) => {
    const action = seasonalSave(amounts[number] ?? '');
    if (action.kind === 'refused') {
      setReasons((r) => ({ ...r, [number]: action.reason }));
      return;
    }
    setReasons((r) => ({ ...r, [number]: null }));
    setSaving(number);
    try {
      if (action.kind === 'remove') {
        await Api.deleteOverride(bill.id, number);
        setAmounts((a) => ({ ...a, [number]: '' }));
        notify(`${name} override removed`);
      } else {
        const row = await Api.upsertOverride(bill.id, number, { amount: action.amount });
        setAmounts((a) => ({ ...a, [number]: String(row.amount) }));
        notify(`${name} override saved`);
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
        <div key={number} className="seasonal-row">
          <label className="seasonal-label">
            <span className="seasonal-month">{name}</span>
            <MoneyInput
              value={amounts[number] ?? ''}
              placeholder={formatMoney(bill.default_amount)}
              onChange={(v) => setAmounts((a) => ({ ...a, [number]: v }))}
            />
          </label>
          {reasons[number] && <div className="field-error" role="alert">{reasons[number]}</div>}
          <Button size="sm" variant="secondary" disabled={saving === number} onClick={() => void save(number, name)}>
            {saving === number ? '…' : 'Save'}
          </Button>
        </div>
      ))}
    </div>
  );
}
