import { useState } from 'react';
import type { Body } from '../../api';
import type { Account, IncomeFrequency, IncomeStream } from '../../answers';
import { toMonthInput, currentMonthKey } from '../../format/months';
import { FormFooter } from '../../widgets/FormFooter';
import { accountOptions, Field, MoneyInput, Select, TextInput } from '../../widgets/form';
import { AdvancedOptions } from '../../widgets/AdvancedOptions';
import { MonthPicker } from '../../widgets/MonthPicker';
import { useFields } from '../../widgets/useFields';
import { useSubmit } from '../../widgets/useSubmit';
import { shownReason } from '../../format/inputRules';
import {
  emptyStreamForm, incomeFrequencyOptions, newStreamBody, streamBlocked, streamFormFrom, streamReasons, streamUpdateBody,
  type StreamForm,
} from './incomeRules';

// An edit's body holds only what changed.
export type IncomeStreamFormProps = {
  scenarioId: number | null;
  accounts: readonly Account[];
  onCancel: () => void;
} & (
  | { initial: null; onSave: (body: Body<'create_income_stream'>) => Promise<void> }
  | { initial: IncomeStream; onSave: (body: Body<'update_income_stream'>) => Promise<void> }
);

export function IncomeStreamForm(props: IncomeStreamFormProps) {
  const { initial, scenarioId, accounts, onCancel } = props;
  const [first] = useState<StreamForm>(() =>
    initial ? streamFormFrom(initial) : emptyStreamForm(toMonthInput(currentMonthKey())),
  );
  const { fields: form, set } = useFields<StreamForm>(() => first);
  const { busy, error, setError, submit } = useSubmit();
  const reasons = streamReasons(form);
  const blocked = streamBlocked(reasons);

  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        if (blocked) return;
        if (props.initial) {
          const { onSave } = props;
          void submit(() => onSave(streamUpdateBody(form, first)));
          return;
        }
        const { onSave } = props;
        const read = newStreamBody(form, scenarioId);
        if ('error' in read) setError(read.error);
        else void submit(() => onSave(read.body));
      }}
    >
      <Field label="Label" required error={shownReason(reasons.label, form.label, first.label)}>
        <TextInput value={form.label} onChange={set('label')} placeholder="Union salary" autoFocus />
      </Field>
      <Field
        label="Base amount"
        required
        error={shownReason(reasons.amount, form.amount, first.amount)}
        hint="Per-payment amount — twice-a-month and weekly totals are calculated automatically"
      >
        <MoneyInput value={form.amount} onChange={set('amount')} />
      </Field>
      <Field label="Frequency">
        <Select
          value={form.frequency}
          onChange={(v) => set('frequency')(v as IncomeFrequency)}
          options={incomeFrequencyOptions}
        />
      </Field>
      <Field label="Start month" required error={reasons.start_month}>
        <MonthPicker value={form.start_month} onChange={set('start_month')} />
      </Field>
      <AdvancedOptions defaultOpen={form.end_month !== '' || form.deposit_account_id !== ''}>
        <Field label="End month" hint="Leave blank for ongoing income" error={reasons.end_month}>
          <MonthPicker value={form.end_month} onChange={set('end_month')} />
        </Field>
        <Field label="Deposit account">
          <Select
            value={form.deposit_account_id}
            onChange={set('deposit_account_id')}
            placeholder="Default account"
            options={accountOptions(accounts)}
          />
        </Field>
      </AdvancedOptions>
      <FormFooter error={error} busy={busy} disabled={blocked} saveLabel={'Save stream'} onCancel={onCancel} />
    </form>
  );
}
