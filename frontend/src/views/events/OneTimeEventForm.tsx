import { useState } from 'react';
import type { Account, OneTimeExpense, OneTimeIncome, Sandbox } from '../../answers';
import { currentMonthKey, toMonthInput } from '../../format/months';
import { Button } from '../../widgets/Button';
import { FormError } from '../../widgets/FormError';
import { Field, MoneyInput, Select, TextInput } from '../../widgets/form';
import { AdvancedOptions } from '../../widgets/misc';
import { MonthPicker } from '../../widgets/MonthPicker';
import { useSubmit } from '../../widgets/useSubmit';
import { WorkspaceSelect } from '../../widgets/WorkspaceSelect';
import { emptyOneTimeForm, oneTimeBody, oneTimeFormFrom, type EventKind, type OneTimeForm } from './eventsRules';

export interface OneTimeEventFormProps {
  kind: EventKind;
  initial: OneTimeIncome | OneTimeExpense | null;
  accounts: readonly Account[];
  sandboxes: readonly Sandbox[];
  onSave: (body: ReturnType<typeof oneTimeBody>) => Promise<void>;
  onCancel: () => void;
}

export function OneTimeEventForm({ kind, initial, accounts, sandboxes, onSave, onCancel }: OneTimeEventFormProps) {
  const [form, setForm] = useState<OneTimeForm>(() =>
    initial ? oneTimeFormFrom(kind, initial) : emptyOneTimeForm(toMonthInput(currentMonthKey())),
  );
  const { busy, error, submit } = useSubmit();
  const set = (key: keyof OneTimeForm) => (value: string) => setForm((f) => ({ ...f, [key]: value }));
  const income = kind === 'income';

  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        void submit(() => onSave(oneTimeBody(kind, form)));
      }}
    >
      <Field label="Label" required>
        <TextInput
          value={form.label}
          onChange={set('label')}
          placeholder={income ? 'Sale of second car' : 'Europe trip 2030'}
          autoFocus
        />
      </Field>
      <Field label="Amount" required>
        <MoneyInput value={form.amount} onChange={set('amount')} />
      </Field>
      <Field label="Planned month" required>
        <MonthPicker value={form.planned_month} onChange={set('planned_month')} />
      </Field>
      <Field label={income ? 'Deposit into' : 'Pay from'}>
        <Select
          value={form.account_id}
          onChange={set('account_id')}
          placeholder="Default account"
          options={accounts.map((a) => ({ value: a.id, label: a.name }))}
        />
      </Field>
      <AdvancedOptions defaultOpen={form.sandbox_session_id !== ''}>
        <Field label="Workspace" hint="Live = included in forecast. Sandbox = speculative only.">
          <WorkspaceSelect value={form.sandbox_session_id} onChange={set('sandbox_session_id')} sandboxes={sandboxes} />
        </Field>
        <Field label="Notes">
          <TextInput value={form.notes} onChange={set('notes')} />
        </Field>
      </AdvancedOptions>
      <FormError message={error} />
      <div className="form-actions">
        <Button variant="secondary" onClick={onCancel}>Cancel</Button>
        <Button submit disabled={busy}>{busy ? 'Saving…' : `Save ${kind}`}</Button>
      </div>
    </form>
  );
}
