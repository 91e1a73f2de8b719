import type { Account, OneTimeTransfer, Sandbox } from '../../answers';
import { currentMonthKey, toMonthInput } from '../../format/months';
import { FormFooter } from '../../widgets/FormFooter';
import { Field, Select, TextInput } from '../../widgets/form';
import { useFields } from '../../widgets/useFields';
import { useSubmit } from '../../widgets/useSubmit';
import { AmountAndMonth, ItemAdvancedOptions } from './itemFields';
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
  const { fields: form, set } = useFields<Form>(() =>
    initial ? transferFormFrom(initial) : emptyTransferForm(toMonthInput(currentMonthKey())),
  );
  const { busy, error, submit } = useSubmit();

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
      <AmountAndMonth
        amount={form.amount}
        onAmount={set('amount')}
        month={form.planned_month}
        onMonth={set('planned_month')}
      />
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
      <ItemAdvancedOptions
        sandboxId={form.sandbox_session_id}
        onSandboxId={set('sandbox_session_id')}
        notes={form.notes}
        onNotes={set('notes')}
        sandboxes={sandboxes}
      />
      <FormFooter error={error} busy={busy} saveLabel={'Save transfer'} onCancel={onCancel} />
    </form>
  );
}
