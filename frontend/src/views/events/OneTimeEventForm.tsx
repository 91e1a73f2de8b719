import type { Account, OneTimeExpense, OneTimeIncome, Sandbox } from '../../answers';
import { currentMonthKey, toMonthInput } from '../../format/months';
import { accountOptions, Field, Select, TextInput } from '../../widgets/form';
import { useFields } from '../../widgets/useFields';
import { AmountAndMonth, ItemForm } from './itemFields';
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
  const { fields: form, set } = useFields<OneTimeForm>(() =>
    initial ? oneTimeFormFrom(kind, initial) : emptyOneTimeForm(toMonthInput(currentMonthKey())),
  );
  const income = kind === 'income';

  return (
    <ItemForm
      form={form}
      set={set}
      sandboxes={sandboxes}
      save={() => onSave(oneTimeBody(kind, form))}
      saveLabel={`Save ${kind}`}
      onCancel={onCancel}
    >
      <Field label="Label" required>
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
