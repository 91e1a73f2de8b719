import type { IncomeAdjustment, IncomeFrequency, Sandbox } from '../../answers';
import { currentMonthKey, toMonthInput } from '../../format/months';
import { FormFooter } from '../../widgets/FormFooter';
import { Field, TextInput } from '../../widgets/form';
import { MonthPicker } from '../../widgets/MonthPicker';
import { useFields } from '../../widgets/useFields';
import { useSubmit } from '../../widgets/useSubmit';
import { WorkspaceSelect } from '../../widgets/WorkspaceSelect';
import {
  adjustmentBody, adjustmentFieldLabels, adjustmentLabelReason, baseAmountFor, payUnitOf, percentPreview, readAdjustmentAmount,
  type AdjustmentForm as Form,
} from './incomeRules';

export interface AdjustmentFormProps {
  streamId: number;
  streamAmount: number;
  // The stream's frequency: a weekly or twice-a-month stream is adjusted per paycheck.
  frequency: IncomeFrequency;
  adjustments: readonly IncomeAdjustment[];
  sandboxes: readonly Sandbox[];
  onSave: (body: ReturnType<typeof adjustmentBody>) => Promise<void>;
  onCancel: () => void;
}

export function AdjustmentForm({
  streamId, streamAmount, frequency, adjustments, sandboxes, onSave, onCancel,
}: AdjustmentFormProps) {
  const { fields: form, set } = useFields<Form>(() => ({
    new_amount: '', effective_month: toMonthInput(currentMonthKey()), label: '', sandbox_session_id: '',
  }));
  const { busy, error, setError, submit } = useSubmit();

  const base = baseAmountFor(streamAmount, adjustments, form.effective_month);
  const read = readAdjustmentAmount(form.new_amount, base);
  const preview = percentPreview(read, frequency);
  const unit = payUnitOf(frequency);
  const labelWhy = adjustmentLabelReason(form.label);

  const save = () => {
    if (read.kind === 'error') {
      setError(read.message);
      return;
    }
    if (labelWhy !== null) return;
    void submit(() => onSave(adjustmentBody(streamId, form, read.amount)));
  };

  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <Field label="Effective month" required>
        <MonthPicker value={form.effective_month} onChange={set('effective_month')} />
      </Field>
      <Field
        label={adjustmentFieldLabels[unit]}
        required
        error={read.kind === 'error' && form.new_amount.trim() !== '' ? read.message : null}
        hint={
          (unit === 'paycheck'
            ? 'Enter the amount of one paycheck (e.g. 2450) or a percentage raise ending with % (e.g. 2%); ' +
              'every paycheck of the month pays it. '
            : 'Enter a dollar amount (e.g. 4850) or a percentage raise ending with % (e.g. 2%). ') +
          'Percentages compound off the previous adjustment.'
        }
      >
        <TextInput value={form.new_amount} onChange={set('new_amount')} placeholder="e.g. 4850 or 2%" autoFocus />
      </Field>
      {preview && <div className="adjustment-preview mono">{preview}</div>}
      <Field label="Label" hint={'e.g. "COLA yr 1", "Promotion"'} error={labelWhy}>
        <TextInput value={form.label} onChange={set('label')} placeholder="Optional" />
      </Field>
      <Field label="Workspace" hint="Live = applies immediately. Sandbox = speculative only.">
        <WorkspaceSelect value={form.sandbox_session_id} onChange={set('sandbox_session_id')} sandboxes={sandboxes} />
      </Field>
      <FormFooter
        error={error}
        busy={busy}
        disabled={read.kind === 'error' || form.effective_month === '' || labelWhy !== null}
        saveLabel={'Save adjustment'}
        onCancel={onCancel}
      />
    </form>
  );
}
