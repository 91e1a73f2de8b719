// Editing the income stream behind a checklist entry (a paycheck's stream
// for a weekly or twice-a-month one). Only the label changes here; amounts
// belong to the Income view or to one-time income.
import { useState } from 'react';
import type { ChecklistIncome } from '../../../answers';
import { formatMoney } from '../../../format/money';
import { formatMonthLong } from '../../../format/months';
import { readLabel } from '../../../format/inputRules';
import { Button } from '../../../widgets/Button';
import { Field, TextInput } from '../../../widgets/form';
import { Spinner } from '../../../widgets/Spinner';
import { DeleteButton } from '../../../widgets/DeleteButton';
import { useSubmit } from '../../../widgets/useSubmit';
import { EditorActions, quoted } from './EditorActions';
import { useEditorWrites, useEntryStream } from './useEditorCalls';

export interface IncomeStreamEditFormProps {
  entry: ChecklistIncome;
  monthKey: string;
  onSave: () => void;
  onDelete: () => void;
  onClose: () => void;
  onAddOneTimeIncome: () => void;
}

export function IncomeStreamEditForm({ entry, monthKey, onSave, onDelete, onClose, onAddOneTimeIncome }: IncomeStreamEditFormProps) {
  const streamId = entry.original_stream_id ?? entry.id;
  const [label, setLabel] = useState('');
  const stream = useEntryStream(streamId, (found) => setLabel(found.label));
  const writes = useEditorWrites();
  const { busy, error, submit } = useSubmit();
  const month = formatMonthLong(monthKey);

  if (!stream) return <div className="cf-form-loading"><Spinner /></div>;

  return (
    <div className="cf-form">
      <p className="cf-hint">
        Editing <b>{stream.label}</b> — a recurring income stream. To receive a different amount in {month} only, add the
        difference as one-time income. To change the amount for good, or from a future month on, use the Income view.
      </p>
      <Field label="Label" required error={readLabel(label).reason}>
        <TextInput value={label} onChange={setLabel} />
      </Field>
      <Field label={`Amount in ${month}`}>
        <input className="input mono" value={formatMoney(entry.amount)} disabled readOnly />
      </Field>
      <button type="button" className="cf-link" onClick={onAddOneTimeIncome}>＋ Add one-time income for {month}</button>
      {error && <div className="form-error" role="alert">{error}</div>}
      <EditorActions
        left={
          <DeleteButton
            question={`Delete ${quoted(stream.label)}? This removes the income stream entirely.`}
            disabled={busy}
            onConfirm={() => void submit(() => writes.deleteIncomeStream(stream.id), { done: onDelete })}
          />
        }
      >
        <Button variant="secondary" onClick={onClose}>Cancel</Button>
        <Button
          saves
          disabled={busy || readLabel(label).reason !== null}
          onClick={() => void submit(() => writes.renameStream(stream, label), { done: onSave })}
        >
          {busy ? 'Saving…' : 'Save changes'}
        </Button>
      </EditorActions>
    </div>
  );
}
