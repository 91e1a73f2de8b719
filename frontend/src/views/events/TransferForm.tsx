import type { Account, OneTimeTransfer, Sandbox } from '../../answers';
import { currentMonthKey, toMonthInput } from '../../format/months';
import { Field, Select, TextInput } from '../../widgets/form';
import { useFields } from '../../widgets/useFields';
import { AmountAndMonth, ItemForm } from './itemFields';
import { useState } from 'react';
import { shownReason } from '../../format/inputRules';
import {
  emptyTransferForm, formBlocked, transferAccountChoices, transferBody, transferFormFrom, transferReasons,
  transferUpdateBody, type TransferBody, type TransferForm as Form,
} from './eventsRules';

// An edit's body holds only what changed.
export type TransferFormProps = {
  accounts: readonly Account[];
  sandboxes: readonly Sandbox[];
  onCancel: () => void;
} & (
  | { initial: null; onSave: (body: TransferBody) => Promise<void> }
  | { initial: OneTimeTransfer; onSave: (body: Partial<TransferBody>) => Promise<void> }
);

export function TransferForm(props: TransferFormProps) {
  const { initial, accounts, sandboxes, onCancel } = props;
  const [first] = useState<Form>(() =>
    initial ? transferFormFrom(initial) : emptyTransferForm(toMonthInput(currentMonthKey())),
  );
  const { fields: form, set } = useFields<Form>(() => first);
  const reasons = transferReasons(form);

  return (
    <ItemForm
      form={form}
      set={set}
      sandboxes={sandboxes}
      save={() => (props.initial ? props.onSave(transferUpdateBody(form, first)) : props.onSave(transferBody(form)))}
      blocked={formBlocked(reasons)}
      editing={initial !== null}
      saveLabel="Save transfer"
      onCancel={onCancel}
    >
      <p className="form-hint">
        A transfer moves money between your own accounts — CC payoff from savings, sweeping a bonus into investments,
        etc. Net worth is unchanged.
      </p>
      <Field label="Label" required error={shownReason(reasons.label, form.label, first.label)}>
        <TextInput value={form.label} onChange={set('label')} placeholder="Pay down the store card from savings" autoFocus />
      </Field>
      <AmountAndMonth
        amount={form.amount}
        onAmount={set('amount')}
        month={form.planned_month}
        onMonth={set('planned_month')}
        amountReason={shownReason(reasons.amount, form.amount, first.amount)}
        monthReason={reasons.planned_month}
      />
      <Field label="From account" hint="Money leaves this account">
        <Select
          value={form.from_account_id}
          onChange={set('from_account_id')}
          placeholder="Select account…"
          options={transferAccountChoices(accounts, form.to_account_id)}
        />
      </Field>
      {/* Required: a transfer without it would only take money out. A new
          form's empty choice keeps Save disabled without a word yet. */}
      <Field
        label="To account"
        required
        hint="Money arrives here — select a credit card to pay it down"
        error={initial !== null || form.to_account_id !== '' ? reasons.accounts : null}
      >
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
