// The bill form of the "New bill" and "Edit bill" panels.
import { useState } from 'react';
import type { Account, Bill } from '../../answers';
import { frequencyLabels } from '../../format/labels';
import { currentMonthKey, toMonthInput } from '../../format/months';
import { Button } from '../../widgets/Button';
import { accountOptions, Field, MoneyInput, Select, TextInput, Toggle } from '../../widgets/form';
import { AdvancedOptions } from '../../widgets/AdvancedOptions';
import { MonthPicker } from '../../widgets/MonthPicker';
import { useSubmit } from '../../widgets/useSubmit';
import { shownReason } from '../../format/inputRules';
import {
  advancedOpenAtFirst, billBlocked, billBody, billFormFrom, billFrequencyOptions, billReasons, billUpdateBody, newBillForm,
  payFromNote, paymentBillManager,
  type BillFormState, type BillPatch, type NewBillBody,
} from './billRules';

// onSave rejects with the error to show in the form. An edit's body holds
// only what changed.
export type BillFormProps = {
  accounts: readonly Account[];
  // The settings' default account, and the forecast's fallback account
  // (undefined while none is held), for the account the forecast pays from.
  defaultAccountId: number | null;
  fallback: number | null | undefined;
  onCancel: () => void;
} & (
  | { bill?: null; onSave: (body: NewBillBody) => Promise<void> }
  | { bill: Bill; onSave: (body: BillPatch) => Promise<void> }
);

function ToggleRow({ checked, label, onChange }: { checked: 0 | 1; label: string; onChange: (v: 0 | 1) => void }) {
  return (
    <div className="field">
      <Toggle checked={checked} label={label} onChange={onChange} />
    </div>
  );
}

export function BillForm(props: BillFormProps) {
  const { bill, accounts, defaultAccountId, fallback, onCancel } = props;
  const [initial] = useState<BillFormState>(() => (bill ? billFormFrom(bill) : newBillForm(toMonthInput(currentMonthKey()))));
  const [form, setForm] = useState<BillFormState>(initial);
  const { busy, error, submit } = useSubmit();
  const set = (patch: Partial<BillFormState>) => setForm((f) => ({ ...f, ...patch }));
  const accountChoices = accountOptions(accounts);
  // A payment bill changes with its account: what the account states of it
  // follows, and the account it pays stays. A card that works its payment out
  // each month (minimum, in full, interest only) never reads the bill's own
  // amount, so there is no amount to type.
  const managed = paymentBillManager(bill, accounts);
  const frequencyOptions = billFrequencyOptions.some((o) => o.value === form.frequency)
    ? billFrequencyOptions
    : [...billFrequencyOptions, { value: form.frequency, label: frequencyLabels[form.frequency] ?? form.frequency }];

  const reasons = billReasons(form);
  const why = (key: keyof typeof reasons) =>
    key === 'end_month' || key === 'start_month' ? reasons[key] : shownReason(reasons[key], form[key], initial[key]);
  // An edit that changes nothing is not saved, so no "Bill updated" is shown
  // for it.
  const unchanged = bill != null && Object.keys(billUpdateBody(form, initial)).length === 0;
  const blocked = busy || billBlocked(reasons) || unchanged;

  const save = () => {
    if (props.bill) {
      const { onSave } = props;
      return submit(() => onSave(billUpdateBody(form, initial)));
    }
    const { onSave } = props;
    return submit(() => onSave(billBody(form)));
  };

  return (
    <form
      className="bill-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!blocked) void save();
      }}
    >
      {managed === null && (
        <div className="bill-form-note">
          <span aria-hidden="true">💳</span>{' '}
          Setting up a <strong>credit card</strong>? Add it as an <strong>Account</strong> instead — Tillora tracks the
          balance and auto-generates your payment.
        </div>
      )}
      <Field label="Label" required error={why('label')}>
        <TextInput value={form.label} autoFocus placeholder="Property taxes" onChange={(v) => set({ label: v })} />
      </Field>
      <Field label="Category" error={why('category')}>
        <TextInput value={form.category} placeholder="Utilities, Housing…" onChange={(v) => set({ category: v })} />
      </Field>
      <div className="form-pair">
        {managed && !managed.fixedPayment ? (
          <Field label="Amount" hint={`Change how ${managed.account.name} is paid on Accounts`}>
            <p className="bill-form-follows">Follows {managed.account.name}: worked out each month from its balance</p>
          </Field>
        ) : (
          <Field
            label="Amount"
            required
            error={why('default_amount')}
            hint={managed?.fixedPayment ? `${managed.account.name}'s fixed payment changes with it` : undefined}
          >
            <MoneyInput value={form.default_amount} onChange={(v) => set({ default_amount: v })} />
          </Field>
        )}
        <Field label="Frequency">
          <Select value={form.frequency} options={frequencyOptions} onChange={(v) => set({ frequency: v })} />
        </Field>
      </div>
      <Field label="Start month" required>
        <MonthPicker value={form.start_month} onChange={(v) => set({ start_month: v })} />
      </Field>
      <Field
        label="Pay from account"
        hint={managed ? `${managed.account.name} is paid from this account too` : payFromNote(form.pay_from_account_id, accounts, defaultAccountId, fallback)}
      >
        <Select
          value={form.pay_from_account_id}
          options={accountChoices}
          placeholder="Default account"
          onChange={(v) => set({ pay_from_account_id: v })}
        />
      </Field>
      <Field
        label="Apply payment to account (optional)"
        hint={managed
          ? `${managed.account.name}'s payment bill: it pays ${managed.account.name} and goes with it on Accounts`
          : 'For CC payments or account transfers. Leave blank for regular bills.'}
      >
        <Select
          value={form.pay_to_account_id}
          options={accountChoices}
          placeholder="— None —"
          disabled={managed !== null}
          onChange={(v) => set({ pay_to_account_id: v })}
        />
      </Field>
      <ToggleRow
        checked={form.is_seasonal}
        label="Seasonal bill (varies by month of year)"
        onChange={(v) => set({ is_seasonal: v })}
      />
      <ToggleRow
        checked={form.is_envelope}
        label="Spending envelope — track individual purchases throughout the month"
        onChange={(v) => set({ is_envelope: v })}
      />

      <AdvancedOptions defaultOpen={advancedOpenAtFirst(initial)}>
        <Field label="End month" hint="Leave blank for ongoing" error={why('end_month')}>
          <MonthPicker value={form.end_month} onChange={(v) => set({ end_month: v })} />
        </Field>
        <Field
          label="Annual escalation rate (%)"
          hint="Amount increases by this percentage each year, compounding from start month. e.g. enter 3 for 3%."
          error={why('escalation_rate')}
        >
          <MoneyInput kind="percent" value={form.escalation_rate} placeholder="0" onChange={(v) => set({ escalation_rate: v })} />
        </Field>
        <ToggleRow
          checked={form.loan_is_amortized}
          label="Enable amortization tracking"
          onChange={(v) => set({ loan_is_amortized: v })}
        />
        {form.loan_is_amortized === 1 && (
          <div className="bill-form-loan">
            <p className="panel-hint">Enter values from your original loan documents for accurate principal tracking.</p>
            <Field label="Original principal" error={why('loan_original_principal')}>
              <MoneyInput
                value={form.loan_original_principal}
                placeholder="From original docs"
                onChange={(v) => set({ loan_original_principal: v })}
              />
            </Field>
            <Field label="Annual interest rate (%)" hint="e.g. 6.75 for 6.75%" error={why('loan_annual_rate')}>
              <MoneyInput kind="percent" value={form.loan_annual_rate} placeholder="6.75" onChange={(v) => set({ loan_annual_rate: v })} />
            </Field>
            <Field label="Term (months)" hint="e.g. 360 for 30-year mortgage" error={why('loan_term_months')}>
              <MoneyInput kind="integer" value={form.loan_term_months} onChange={(v) => set({ loan_term_months: v })} />
            </Field>
            {/* A text field read as YYYY-MM-DD: the browser's date input would
                empty itself for a day that does not exist, and the form would
                send no date without a word. */}
            <Field label="Origination date" hint="Exact date of first payment, as YYYY-MM-DD" error={why('loan_origination_date')}>
              <TextInput value={form.loan_origination_date} placeholder="YYYY-MM-DD" onChange={(v) => set({ loan_origination_date: v })} />
            </Field>
          </div>
        )}
      </AdvancedOptions>

      <Field label="Notes" error={why('notes')}>
        <TextInput value={form.notes} onChange={(v) => set({ notes: v })} />
      </Field>
      {error && <div className="form-error" role="alert">{error}</div>}
      <div className="form-actions">
        <Button variant="secondary" onClick={onCancel}>Cancel</Button>
        <Button submit disabled={blocked}>{busy ? 'Saving…' : 'Save bill'}</Button>
      </div>
    </form>
  );
}
