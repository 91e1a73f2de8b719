import type { Account, OneTimeExpense, OneTimeIncome, Sandbox } from '../../answers';
import { currentMonthKey, toMonthInput } from '../../format/months';
import { FormFooter } from '../../widgets/FormFooter';
import { Field, Select, TextInput } from '../../widgets/form';
import { useFields } from '../../widgets/useFields';
import { useSubmit } from '../../widgets/useSubmit';
import { AmountAndMonth, ItemAdvancedOptions } from './itemFields';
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
  const { busy, error, submit } = useSubmit();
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
          options={accounts.map((a) => ({ value: a.id, label: a.name }))}
        />
      </Field>
      <ItemAdvancedOptions
        sandboxId={form.sandbox_session_id}
        onSandboxId={set('sandbox_session_id')}
        notes={form.notes}
        onNotes={set('notes')}
        sandboxes={sandboxes}
      />
      <FormFooter error={error} busy={busy} saveLabel={`Save ${kind}`} onCancel={onCancel} />
    </form>
  );
}
