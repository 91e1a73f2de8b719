// The account form of the "New account" and "Edit account" panels. A new
// credit card goes through the card wizard instead of the plain fields.
import { useState } from 'react';
import type { Account, AccountType, CardPaymentType, Id } from '../../answers';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput, Select, TextInput, Toggle } from '../../widgets/form';
import { AdvancedOptions } from '../../widgets/AdvancedOptions';
import { useSubmit } from '../../widgets/useSubmit';
import { shownReason } from '../../format/inputRules';
import {
  accountBlocked, accountBody, accountFormFrom, accountReasons, accountTypeOptions, accountUpdateBody, canBeDefault,
  linePaymentOptions, newAccountForm, newCardBody, payingAccountOptions, wantsDefault, type AccountFormState, type AccountPatch,
  type NewAccountBody,
} from './accountRules';
import { CreditCardWizard } from './CreditCardWizard';
import { PayingAccountField } from './PayingAccountField';

// A new account is saved with a create's body, an edited one with what
// changed; onSave rejects with the error to show in the form.
// What the projection does with a growth rate: a twelfth of it each month,
// on the month's balance, so the rate typed is a nominal annual rate (a
// bank's APY of 4.25 % is a rate of about 4.17 % here).
const monthlyRateWords = 'The projection adds a twelfth of it each month, compounding: a yearly rate, not an APY.';

export type AccountFormProps = {
  accounts: readonly Account[];
  defaultAccountId: Id | null | undefined;
  onCancel: () => void;
} & (
  | { account?: null; onSave: (body: NewAccountBody, setAsDefault: boolean) => Promise<void> }
  | { account: Account; onSave: (body: AccountPatch, setAsDefault: boolean) => Promise<void> }
);

export function AccountForm(props: AccountFormProps) {
  const { account, accounts, defaultAccountId, onCancel } = props;
  const editing = account !== null && account !== undefined;
  const [initial] = useState<AccountFormState>(() =>
    editing ? accountFormFrom(account, defaultAccountId) : newAccountForm(defaultAccountId !== null && defaultAccountId !== undefined),
  );
  const [form, setForm] = useState<AccountFormState>(initial);
  const [mode, setMode] = useState<CardPaymentType | null>(null);
  const { busy, error, submit } = useSubmit();

  const set = (patch: Partial<AccountFormState>) => setForm((f) => ({ ...f, ...patch }));
  const others = accounts.filter((a) => a.id !== account?.id);
  const payFrom = payingAccountOptions(others);
  const newCard = !editing && form.type === 'credit_card';
  const card = form.type === 'credit_card';
  const line = form.type === 'line_of_credit';
  const grows = form.type === 'savings' || form.type === 'investment';

  const reasons = accountReasons(form, editing);
  // The reason beside each field, once there is something to say.
  const why = (key: keyof typeof reasons) => shownReason(reasons[key], form[key], initial[key]);
  const blocked =
    busy || accountBlocked(reasons) ||
    (newCard && (mode === null || (mode === 'full' && form.cc_payment_account_id === '')));

  const save = async () => {
    const setAsDefault = wantsDefault(form);
    if (props.account) {
      const { onSave } = props;
      const body = accountUpdateBody(form, initial);
      await submit(() => onSave(body, setAsDefault));
    } else {
      const { onSave } = props;
      const body = newCard ? newCardBody(form, mode!) : accountBody(form);
      await submit(() => onSave(body, setAsDefault));
    }
  };

  return (
    <form
      className="account-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!blocked) void save();
      }}
    >
      <Field label="Account name" required error={why('name')}>
        <TextInput
          value={form.name}
          autoFocus
          placeholder={newCard ? 'Thistle Rewards, Store Card, etc.' : 'Thistle Everyday Checking'}
          onChange={(v) => set({ name: v })}
        />
      </Field>
      <Field
        label="Type"
        required
        hint={editing ? "An account's type can't be changed. To switch, create a new account." : undefined}
      >
        <Select
          value={form.type}
          options={accountTypeOptions}
          disabled={editing}
          onChange={(v) => {
            set({ type: v as AccountType });
            setMode(null);
          }}
        />
      </Field>

      {newCard ? (
        <CreditCardWizard
          form={form}
          setForm={setForm}
          mode={mode}
          setMode={setMode}
          accounts={others}
          reasons={{ current_balance: why('current_balance'), interest_rate: why('interest_rate') }}
        />
      ) : (
        <>
          {!line && (
            <>
              <Field label="Current balance" required={editing} hint="Enter today's balance" error={why('current_balance')}>
                <MoneyInput value={form.current_balance} placeholder="0.00" onChange={(v) => set({ current_balance: v })} />
              </Field>
              {card && (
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
              <Field label="Notes">
                <TextInput value={form.notes} placeholder="Optional" onChange={(v) => set({ notes: v })} />
              </Field>
            </>
          )}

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

          {line && (
            <fieldset className="form-section">
              <legend>Line of credit settings</legend>
              <Field label="Current balance drawn" required={editing} hint="Amount currently owed — enter 0 if unused" error={why('current_balance')}>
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
          )}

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
      )}

      {error && <div className="form-error" role="alert">{error}</div>}
      <div className="form-actions">
        <Button variant="secondary" onClick={onCancel}>Cancel</Button>
        <Button submit disabled={blocked}>
          {busy ? 'Saving…' : newCard ? 'Add card →' : 'Save account'}
        </Button>
      </div>
    </form>
  );
}
