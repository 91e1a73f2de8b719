// Logging what was spent from an envelope bill's budget this month.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { ChecklistBill, SpendingEntry } from '../../../answers';
import { formatMoney } from '../../../format/money';
import { plainError } from '../../../format/errors';
import { useApp } from '../../../store/AppProvider';
import { Button } from '../../../widgets/Button';
import { FlowerBurst } from '../../../widgets/FlowerBurst';
import { MoneyInput, TextInput } from '../../../widgets/form';
import { useSubmit } from '../../../widgets/useSubmit';
import { envelopeTotals, spendingBody, spendingReason } from './editors';
import { EditorActions } from './EditorActions';
import { useSpendingEntries } from './useEditorCalls';

export interface EnvelopeSpendingPanelProps {
  // The bill as the month's checklist last answered it, whose spent and
  // remaining amounts the panel shows.
  bill: ChecklistBill;
  monthKey: string;
  // After an entry is added or removed: the view reloads the month and the store.
  onSave: () => void;
  onClose: () => void;
}

const BURST_MS = 900;

export function EnvelopeSpendingPanel({ bill, monthKey, onSave, onClose }: EnvelopeSpendingPanelProps) {
  const { notify } = useApp();
  const spending = useSpendingEntries(bill.id, monthKey);
  const { entries, reload } = spending;
  const [amount, setAmount] = useState('');
  const [note, setNote] = useState('');
  const { busy, submit } = useSubmit();
  const [burst, setBurst] = useState(false);
  const burstTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    void reload().catch(() => undefined);
    return () => {
      if (burstTimer.current) clearTimeout(burstTimer.current);
    };
  }, [reload]);

  const totals = envelopeTotals(bill);

  // The entry is added, then the list reloaded, while the form is busy.
  const add = () => {
    const body = spendingBody(monthKey, amount, note);
    if (body === null) return;
    void submit(
      async () => {
        await spending.add(body);
        await reload().catch(() => undefined);
      },
      {
        done: () => {
          setAmount('');
          setNote('');
          setBurst(true);
          if (burstTimer.current) clearTimeout(burstTimer.current);
          burstTimer.current = setTimeout(() => setBurst(false), BURST_MS);
          onSave();
        },
        failed: (error) => notify(`Could not save entry — ${plainError(error)}`, 'error'),
      },
    );
  };

  const remove = async (entry: SpendingEntry) => {
    try {
      await spending.remove(entry.id);
    } catch (error) {
      notify(`Could not remove entry — ${plainError(error)}`, 'error');
      return;
    }
    await reload().catch(() => undefined);
    onSave();
  };

  const onEnter = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') add();
  };

  return (
    <div className="cf-form">
      <p className="cf-hint">
        Log what you've spent from your <b>{bill.label}</b> budget this month. The remaining amount stays encumbered in your
        forecast.
      </p>
      <div className="cf-envelope">
        <div className="cf-envelope-bar" aria-hidden="true">
          <div className="cf-envelope-fill" style={{ width: `${totals.percent}%` }} />
        </div>
        <div className="cf-envelope-figures">
          <span className="mono">{formatMoney(totals.spent)} spent</span>
          <span className={`mono${totals.remaining === 0 ? ' positive' : ''}`}>
            {formatMoney(totals.remaining)} remaining of {formatMoney(totals.budget)}
          </span>
        </div>
      </div>
      <ul className="cf-spending">
        {entries.map((e) => (
          <li key={e.id} className="cf-spending-row">
            <span>{e.label || 'Purchase'}</span>
            <span className="mono">{formatMoney(e.amount)}</span>
            <button type="button" className="cf-icon" aria-label="Remove" onClick={() => void remove(e)}>×</button>
          </li>
        ))}
      </ul>
      <div className="cf-spending-add">
        <MoneyInput value={amount} onChange={setAmount} placeholder="0.00" autoFocus onKeyDown={onEnter} />
        <TextInput value={note} onChange={setNote} placeholder="Note (optional)" onKeyDown={onEnter} />
        <Button disabled={busy || spendingReason(amount) !== null} onClick={add}>{busy ? '…' : '+ Add'}</Button>
      </div>
      {amount.trim() !== '' && spendingReason(amount) && <div className="field-error">{spendingReason(amount)}</div>}
      <FlowerBurst active={burst} fixed />
      <EditorActions>
        <Button variant="secondary" onClick={onClose}>Done</Button>
      </EditorActions>
    </div>
  );
}
