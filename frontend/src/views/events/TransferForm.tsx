import type { Account, OneTimeTransfer, Sandbox } from '../../answers';
import { currentMonthKey, toMonthInput } from '../../format/months';
import { Field, Select, TextInput } from '../../widgets/form';
import { useFields } from '../../widgets/useFields';
import { AmountAndMonth, ItemForm } from './itemFields';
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
  return (
    <ItemForm
      form={form}
      set={set}
      sandboxes={sandboxes}
      save={() => onSave(transferBody(form))}
      saveLabel="Save transfer"
      onCancel={onCancel}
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
    </ItemForm>
  );
}
