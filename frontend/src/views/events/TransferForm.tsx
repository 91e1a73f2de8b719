import { useState } from 'react';
import type { Account, OneTimeTransfer, Sandbox } from '../../answers';
import { currentMonthKey, toMonthInput } from '../../format/months';
import { Button } from '../../widgets/Button';
import { FormError } from '../../widgets/FormError';
import { Field, MoneyInput, Select, TextInput } from '../../widgets/form';
import { AdvancedOptions } from '../../widgets/misc';
import { MonthPicker } from '../../widgets/MonthPicker';
import { useSubmit } from '../../widgets/useSubmit';
import { WorkspaceSelect } from '../../widgets/WorkspaceSelect';
import {
  emptyTransferForm, transferAccountChoices, transferBody, transferFormFrom, type TransferForm as Form,
} from './eventsRules';

export interface TransferFormProps {
  initial: OneTimeTransfer | null;
  accounts: readonly Account[];
  sandboxes: readonly Sandbox[];
  onSave: (body: ReturnType<typeof transferBody>) => Promise<void>;
  onCancel: () => void;
}

export function TransferForm({ initial, accounts, sandboxes, onSave, onCancel }: TransferFormProps) {
  const [form, setForm] = useState<Form>(() =>
    initial ? transferFormFrom(initial) : emptyTransferForm(toMonthInput(currentMonthKey())),
  );
  const { busy, error, submit } = useSubmit();
  const set = (key: keyof Form) => (value: string) => setForm((f) => ({ ...f, [key]: value }));

  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        void submit(() => onSave(transferBody(form)));
      }}
    >
      <p className="form-hint">
        A transfer moves money between your own accounts — CC payoff from savings, sweeping a bonus into investments,
        etc. Net worth is unchanged.
      </p>
      <Field label="Label" required>
        <TextInput value={form.label} onChange={set('label')} placeholder="Pay down Discover from savings" autoFocus />
      </Field>
      <Field label="Amount" required>
        <MoneyInput value={form.amount} onChange={set('amount')} />
      </Field>
      <Field label="Planned month" required>
        <MonthPicker value={form.planned_month} onChange={set('planned_month')} />
      </Field>
      <Field label="From account" hint="Money leaves this account">
        <Select
          value={form.from_account_id}
          onChange={set('from_account_id')}
          placeholder="Select account…"
          options={transferAccountChoices(accounts, form.to_account_id)}
        />
      </Field>
      <Field label="To account" hint="Money arrives here — select a credit card to pay it down">
        <Select
          value={form.to_account_id}
          onChange={set('to_account_id')}
          placeholder="Select account…"
          options={transferAccountChoices(accounts, form.from_account_id)}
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
        <Button submit disabled={busy}>{busy ? 'Saving…' : 'Save transfer'}</Button>
      </div>
    </form>
  );
}
