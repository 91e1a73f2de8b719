// Adding a transfer to the shown month, and editing one.
import { useState } from 'react';
import type { Account, ChecklistTransfer } from '../../../answers';
import { formatMonthLong } from '../../../format/months';
import { Button } from '../../../widgets/Button';
import { accountOptions, Field, MoneyInput, Select, TextInput } from '../../../widgets/form';
import { MonthPicker } from '../../../widgets/MonthPicker';
import { shownReason } from '../../../format/inputRules';
import { canAddTransfer, transferAddBody, transferEditPatch, transferReasons, type TransferForm } from './editors';
import { DeleteButton } from '../../../widgets/DeleteButton';
import { useSubmit } from '../../../widgets/useSubmit';
import { EditorActions, quoted } from './EditorActions';
import { useEditorWrites } from './useEditorCalls';

function AccountFields({ form, set, accounts, required, reason }: {
  form: TransferForm;
  set: (patch: Partial<TransferForm>) => void;
  accounts: readonly Account[];
  required?: boolean;
  reason?: string | null;
}) {
  const options = accountOptions(accounts);
  return (
    <>
      <Field label="From account" required={required}>
        <Select value={form.from} onChange={(from) => set({ from })} options={options} placeholder="Select account…" />
      </Field>
      <Field label="To account" required={required} error={reason}>
        <Select value={form.to} onChange={(to) => set({ to })} options={options} placeholder="Select account…" />
      </Field>
    </>
  );
}

function useTransferForm(initial: TransferForm) {
  const [form, setForm] = useState(initial);
  return [form, (patch: Partial<TransferForm>) => setForm((f) => ({ ...f, ...patch }))] as const;
}

export interface TransferAddFormProps {
  monthKey: string;
  accounts: readonly Account[];
  onSave: () => void;
  onClose: () => void;
}

export function TransferAddForm({ monthKey, accounts, onSave, onClose }: TransferAddFormProps) {
  const [form, set] = useTransferForm({ label: '', amount: '', month: '', from: '', to: '' });
  const { busy, error, submit } = useSubmit();
  const writes = useEditorWrites();
  const reasons = transferReasons(form, true);
  return (
    <div className="cf-form">
      <p className="cf-hint">
        Adding a transfer in <b>{formatMonthLong(monthKey)}</b>. Use this for HELOC draws, account-to-account moves, etc.
      </p>
      <Field label="Label">
        <TextInput value={form.label} onChange={(label) => set({ label })} placeholder="HELOC draw, savings move…" autoFocus />
      </Field>
      <Field label="Amount" required error={shownReason(reasons.amount, form.amount, '')}>
        <MoneyInput value={form.amount} onChange={(amount) => set({ amount })} placeholder="0.00" />
      </Field>
      <AccountFields
        form={form}
        set={set}
        accounts={accounts}
        required
        reason={form.from !== '' && form.to !== '' ? reasons.accounts : null}
      />
      {error && <div className="form-error" role="alert">{error}</div>}
      <EditorActions>
        <Button variant="secondary" onClick={onClose}>Cancel</Button>
        <Button
          disabled={busy || !canAddTransfer(form)}
          onClick={() => void submit(() => writes.createTransfer(transferAddBody(form, monthKey)), { done: onSave })}
        >
          {busy ? 'Adding…' : 'Add transfer'}
        </Button>
      </EditorActions>
    </div>
  );
}

export interface TransferEditFormProps {
  transfer: ChecklistTransfer;
  accounts: readonly Account[];
  onSave: () => void;
  onDelete: () => void;
  onClose: () => void;
}

const idText = (id: number | null) => (id === null ? '' : String(id));

export function TransferEditForm({ transfer, accounts, onSave, onDelete, onClose }: TransferEditFormProps) {
  // The picker starts empty: the month's items carry no planned month.
  const [first] = useState<TransferForm>(() => ({
    label: transfer.label ?? '',
    amount: String(transfer.amount ?? 0),
    month: '',
    from: idText(transfer.from_account_id),
    to: idText(transfer.to_account_id),
  }));
  const [form, set] = useTransferForm(first);
  const { busy, error, submit } = useSubmit();
  const writes = useEditorWrites();
  const reasons = transferReasons(form, false);
  const blocked = busy || Object.values(reasons).some((r) => r !== null);
  return (
    <div className="cf-form">
      <p className="cf-hint">Edit this transfer. Changes apply to the projection immediately.</p>
      <Field label="Label" required error={shownReason(reasons.label, form.label, first.label)}>
        <TextInput value={form.label} onChange={(label) => set({ label })} />
      </Field>
      <Field label="Amount" required error={shownReason(reasons.amount, form.amount, first.amount)}>
        <MoneyInput value={form.amount} onChange={(amount) => set({ amount })} />
      </Field>
      <Field label="Planned month">
        <MonthPicker value={form.month} onChange={(month) => set({ month })} />
      </Field>
      <AccountFields form={form} set={set} accounts={accounts} reason={reasons.accounts} />
      {error && <div className="form-error" role="alert">{error}</div>}
      <EditorActions
        left={
          <DeleteButton
            question={`Delete ${quoted(transfer.label)}? This cannot be undone.`}
            disabled={busy}
            onConfirm={() => void submit(() => writes.deleteTransfer(transfer.id), { done: onDelete })}
          />
        }
      >
        <Button variant="secondary" onClick={onClose}>Cancel</Button>
        <Button
          saves
          disabled={blocked}
          onClick={() => void submit(() => writes.updateTransfer(transfer.id, transferEditPatch(form, first)), { done: onSave })}
        >
          {busy ? 'Saving…' : 'Save changes'}
        </Button>
      </EditorActions>
    </div>
  );
}
