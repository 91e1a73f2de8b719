import { useState } from 'react';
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
  emptyStreamForm, incomeFrequencyOptions, streamBlocked, streamBody, streamFormFrom, streamReasons, streamUpdateBody,
  type StreamForm,
} from './incomeRules';

export interface IncomeStreamFormProps {
  initial: IncomeStream | null;
  scenarioId: number | null;
  accounts: readonly Account[];
  // An edit's body holds only what changed.
  onSave: (body: Partial<ReturnType<typeof streamBody>>) => Promise<void>;
  onCancel: () => void;
}

export function IncomeStreamForm({ initial, scenarioId, accounts, onSave, onCancel }: IncomeStreamFormProps) {
  const [first] = useState<StreamForm>(() =>
    initial ? streamFormFrom(initial) : emptyStreamForm(toMonthInput(currentMonthKey())),
  );
  const { fields: form, set } = useFields<StreamForm>(() => first);
  const { busy, error, submit } = useSubmit();
  const reasons = streamReasons(form);
  const blocked = streamBlocked(reasons);

  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        if (blocked) return;
        void submit(() => onSave(initial ? streamUpdateBody(form, first, scenarioId) : streamBody(form, scenarioId)));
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
