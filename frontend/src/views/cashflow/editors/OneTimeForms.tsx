// Adding one-time income or an expense to the shown month, and editing one.
import { useState } from 'react';
import type { ChecklistOneTimeExpense, ChecklistOneTimeIncome } from '../../../answers';
import { Button } from '../../../widgets/Button';
import { Field, MoneyInput, TextInput } from '../../../widgets/form';
import { MonthPicker } from '../../../widgets/MonthPicker';
import { itemFields, itemReasons } from '../../../oneTime/items';
import { shownReason } from '../../../format/inputRules';
import { formatMonthLong } from '../../../format/months';
import { oneTimeEditPatch, oneTimeEditReasons, type OneTimeForm } from './editors';
import { DeleteButton } from '../../../widgets/DeleteButton';
import { useSubmit } from '../../../widgets/useSubmit';
import { EditorActions, quoted } from './EditorActions';
import { useEditorWrites } from './useEditorCalls';

export type OneTimeKind = 'one_time_income' | 'one_time_expense';

const noun = (kind: OneTimeKind) => (kind === 'one_time_income' ? 'income event' : 'expense');

export interface OneTimeEditFormProps {
  item: ChecklistOneTimeIncome | ChecklistOneTimeExpense;
  kind: OneTimeKind;
  onSave: () => void;
  onDelete: () => void;
  onClose: () => void;
}

export function OneTimeEditForm({ item, kind, onSave, onDelete, onClose }: OneTimeEditFormProps) {
  const [label, setLabel] = useState(item.label ?? '');
  const [amount, setAmount] = useState(String(item.amount ?? 0));
  // The month's items carry no planned month: the picker starts empty, and
  // left empty it leaves the stored month as it is.
  const [month, setMonth] = useState('');
  const [first] = useState<OneTimeForm>({ label: item.label ?? '', amount: String(item.amount ?? 0), month: '' });
  const { busy, error, submit } = useSubmit();
  const writes = useEditorWrites();
  const income = kind === 'one_time_income';
  const reasons = oneTimeEditReasons({ label, amount, month });
  const blocked = busy || reasons.label !== null || reasons.amount !== null;

  const save = () => {
    if (blocked) return;
    const body = oneTimeEditPatch({ label, amount, month }, first);
    const update = () => writes.updateOneTime(income ? 'income' : 'expense', item.id, body);
    void submit(update, { done: onSave });
  };
  const remove = () =>
    void submit(() => writes.deleteOneTime(income ? 'income' : 'expense', item.id), {
      done: onDelete,
    });

  return (
    <div className="cf-form">
      <p className="cf-hint">
        Editing a one-time {noun(kind)}. You can change the amount, label, or move it to a different month.
      </p>
      <Field label="Label" required error={shownReason(reasons.label, label, first.label)}>
        <TextInput value={label} onChange={setLabel} />
      </Field>
      <Field label="Amount" required error={shownReason(reasons.amount, amount, first.amount)}>
        <MoneyInput value={amount} onChange={setAmount} />
      </Field>
      <Field label="Planned month">
        <MonthPicker value={month} onChange={setMonth} />
      </Field>
      {error && <div className="form-error" role="alert">{error}</div>}
      <EditorActions
        left={<DeleteButton question={`Delete ${quoted(item.label)}? This cannot be undone.`} disabled={busy} onConfirm={remove} />}
      >
        <Button variant="secondary" onClick={onClose}>Cancel</Button>
        <Button saves disabled={blocked} onClick={save}>{busy ? 'Saving…' : 'Save changes'}</Button>
      </EditorActions>
    </div>
  );
}

export interface OneTimeAddFormProps {
  kind: OneTimeKind;
  monthKey: string;
  onSave: () => void;
  onClose: () => void;
}

export function OneTimeAddForm({ kind, monthKey, onSave, onClose }: OneTimeAddFormProps) {
  const [label, setLabel] = useState('');
  const [amount, setAmount] = useState('');
  const { busy, error, submit } = useSubmit();
  const writes = useEditorWrites();
  const income = kind === 'one_time_income';
  const reasons = itemReasons(label, amount);
  const filled = reasons.label === null && reasons.amount === null;

  const add = () => {
    if (!filled) return;
    const body = itemFields(label.trim(), amount, monthKey);
    void submit(() => writes.createOneTime(income ? 'income' : 'expense', body), { done: onSave });
  };

  return (
    <div className="cf-form">
      <p className="cf-hint">
        Adding a one-time {noun(kind)} to <b>{formatMonthLong(monthKey)}</b>. You can change the month after saving from the
        Events page.
      </p>
      <Field label="Label" required error={shownReason(reasons.label, label, '')}>
        <TextInput
          value={label}
          onChange={setLabel}
          placeholder={income ? 'Bonus, gift, refund…' : 'Repair, travel, gift…'}
          autoFocus
        />
      </Field>
      <Field label="Amount" required error={shownReason(reasons.amount, amount, '')}>
        <MoneyInput value={amount} onChange={setAmount} placeholder="0.00" />
      </Field>
      {error && <div className="form-error" role="alert">{error}</div>}
      <EditorActions>
        <Button variant="secondary" onClick={onClose}>Cancel</Button>
        <Button disabled={busy || !filled} onClick={add}>{busy ? 'Adding…' : 'Add event'}</Button>
      </EditorActions>
    </div>
  );
}
