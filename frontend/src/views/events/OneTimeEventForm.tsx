import type { Account, OneTimeExpense, OneTimeIncome, Sandbox } from '../../answers';
import { currentMonthKey, toMonthInput } from '../../format/months';
import { accountOptions, Field, Select, TextInput } from '../../widgets/form';
import { useFields } from '../../widgets/useFields';
import { AmountAndMonth, ItemForm } from './itemFields';
import { useState } from 'react';
import { shownReason } from '../../format/inputRules';
import {
  emptyOneTimeForm, formBlocked, itemFormReasons, oneTimeBody, oneTimeFormFrom, oneTimeUpdateBody, type EventKind,
  type OneTimeBody, type OneTimeForm,
} from './eventsRules';

// An edit's body holds only what changed.
export type OneTimeEventFormProps = {
  kind: EventKind;
  accounts: readonly Account[];
  sandboxes: readonly Sandbox[];
  onCancel: () => void;
} & (
  | { initial: null; onSave: (body: OneTimeBody) => Promise<void> }
  | { initial: OneTimeIncome | OneTimeExpense; onSave: (body: Partial<OneTimeBody>) => Promise<void> }
);

export function OneTimeEventForm(props: OneTimeEventFormProps) {
  const { kind, initial, accounts, sandboxes, onCancel } = props;
  const [first] = useState<OneTimeForm>(() =>
    initial ? oneTimeFormFrom(kind, initial) : emptyOneTimeForm(toMonthInput(currentMonthKey())),
  );
  const { fields: form, set } = useFields<OneTimeForm>(() => first);
  const income = kind === 'income';
  const reasons = itemFormReasons(form);

  return (
    <ItemForm
      form={form}
      set={set}
      sandboxes={sandboxes}
      save={() => (props.initial ? props.onSave(oneTimeUpdateBody(kind, form, first)) : props.onSave(oneTimeBody(kind, form)))}
      blocked={formBlocked(reasons)}
      editing={initial !== null}
      saveLabel={`Save ${kind}`}
      onCancel={onCancel}
    >
      <Field label="Label" required error={shownReason(reasons.label, form.label, first.label)}>
        <TextInput
          value={form.label}
          onChange={set('label')}
          placeholder={income ? 'Sale of second car' : 'Europe trip 2030'}
          autoFocus
        />
      </Field>
      <AmountAndMonth
        amount={form.amount}
        onAmount={set('amount')}
        month={form.planned_month}
        onMonth={set('planned_month')}
        amountReason={shownReason(reasons.amount, form.amount, first.amount)}
        monthReason={reasons.planned_month}
      />
      <Field label={income ? 'Deposit into' : 'Pay from'}>
        <Select
          value={form.account_id}
          onChange={set('account_id')}
          placeholder="Default account"
          options={accountOptions(accounts)}
        />
      </Field>
    </ItemForm>
  );
}
