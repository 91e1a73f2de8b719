// The plain fields of the account form, by type: a balance and notes, a
// card's limit and paying account, a growth or interest rate, a line of
// credit's settings, and the bill-pay default. (A new card goes through the
// card wizard instead.)
import { Field, MoneyInput, Select, TextInput, Toggle, type SelectOption } from '../../widgets/form';
import { AdvancedOptions } from '../../widgets/AdvancedOptions';
import { canBeDefault, linePaymentOptions, owedBalanceHint, type AccountFormState, type AccountReasons } from './accountRules';
import { PayingAccountField } from './PayingAccountField';

// What the projection does with a growth rate: a twelfth of it each month,
// on the month's balance, so the rate typed is a nominal annual rate (a
// bank's APY of 4.25 % is a rate of about 4.17 % here).
const monthlyRateWords = 'The projection adds a twelfth of it each month, compounding: a yearly rate, not an APY.';

export interface AccountFieldsProps {
  form: AccountFormState;
  initial: AccountFormState;
  set: (patch: Partial<AccountFormState>) => void;
  // The reason shown beside a field, if any.
  why: (key: keyof AccountReasons) => string | null;
  editing: boolean;
  payFrom: readonly SelectOption[];
}

export function AccountFields(props: AccountFieldsProps) {
  const { form, initial, set, why } = props;
  const card = form.type === 'credit_card';
  const line = form.type === 'line_of_credit';
  const grows = form.type === 'savings' || form.type === 'investment';
  return (
    <>
      {!line && <BalanceFields {...props} />}

      {grows && (
        <AdvancedOptions defaultOpen={form.type === 'investment' || initial.interest_rate !== ''}>
          <Field
            label={form.type === 'investment' ? 'Expected annual growth rate (%)' : 'Annual interest rate (%)'}
            error={why('interest_rate')}
            hint={
              form.type === 'investment'
                ? `e.g. enter 7.0 for 7% projected annual growth. ${monthlyRateWords}`
                : `e.g. enter 4.25 for 4.25% a year. ${monthlyRateWords}`
            }
          >
            <MoneyInput kind="percent" value={form.interest_rate} placeholder="0.00" onChange={(v) => set({ interest_rate: v })} />
          </Field>
        </AdvancedOptions>
      )}

      {line && <LineOfCreditFields {...props} />}

      {card && (
        <AdvancedOptions defaultOpen={initial.interest_rate !== ''}>
          <Field
            label="Annual interest rate / APR (%)"
            hint="e.g. enter 24.99 for 24.99% APR. Used to project balance decline."
            error={why('interest_rate')}
          >
            <MoneyInput kind="percent" value={form.interest_rate} placeholder="0.00" onChange={(v) => set({ interest_rate: v })} />
          </Field>
        </AdvancedOptions>
      )}

      {canBeDefault(form.type) && (
        <div className="field">
          <Toggle
            checked={form.set_as_default}
            label="Use as default account for bill pay"
            onChange={(v) => set({ set_as_default: v === 1 })}
          />
          <div className="field-hint">Bills and income with no specific account assigned will use this account</div>
        </div>
      )}
    </>
  );
}

// Every type but a line of credit: the balance, a card's limit and paying
// account, and notes.
function BalanceFields({ form, set, why, editing, payFrom }: AccountFieldsProps) {
  return (
    <>
      <Field label="Current balance" required={editing} hint={form.type === 'credit_card' ? owedBalanceHint : "Enter today's balance"} error={why('current_balance')}>
        <MoneyInput value={form.current_balance} placeholder="0.00" onChange={(v) => set({ current_balance: v })} />
      </Field>
      {form.type === 'credit_card' && (
        <>
          <Field label="Credit limit" error={why('credit_limit')}>
            <MoneyInput value={form.credit_limit} placeholder="5000.00" onChange={(v) => set({ credit_limit: v })} />
          </Field>
          <PayingAccountField
            value={form.cc_payment_account_id}
            options={payFrom}
            onChange={(v) => set({ cc_payment_account_id: v })}
          />
        </>
      )}
      <Field label="Notes" error={why('notes')}>
        <TextInput value={form.notes} placeholder="Optional" onChange={(v) => set({ notes: v })} />
      </Field>
    </>
  );
}

function LineOfCreditFields({ form, set, why, editing, payFrom }: AccountFieldsProps) {
  return (
    <fieldset className="form-section">
      <legend>Line of credit settings</legend>
      <Field label="Current balance drawn" required={editing} hint="Amount currently owed — enter 0 if unused or in credit" error={why('current_balance')}>
        <MoneyInput value={form.current_balance} placeholder="0.00" onChange={(v) => set({ current_balance: v })} />
      </Field>
      <Field label="Annual interest rate (%)" hint="e.g. enter 8.5 for 8.5% APR" error={why('interest_rate')}>
        <MoneyInput kind="percent" value={form.interest_rate} placeholder="0.00" onChange={(v) => set({ interest_rate: v })} />
      </Field>
      <Field label="Credit limit (max draw)" hint="Optional — for your reference" error={why('credit_limit')}>
        <MoneyInput value={form.credit_limit} placeholder="50000.00" onChange={(v) => set({ credit_limit: v })} />
      </Field>
      <Field label="Auto-generate interest bill">
        <Select
          value={form.loc_payment_type === 'interest_only' ? 'interest_only' : ''}
          options={linePaymentOptions}
          onChange={(v) => set({ loc_payment_type: v })}
        />
      </Field>
      {form.loc_payment_type === 'interest_only' && (
        <PayingAccountField
          label="Pay interest from"
          hint="Which account makes the interest payment"
          value={form.cc_payment_account_id}
          options={payFrom}
          onChange={(v) => set({ cc_payment_account_id: v })}
        />
      )}
    </fieldset>
  );
}
