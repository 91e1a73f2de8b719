// The account form of the "New account" and "Edit account" panels. A new
// credit card goes through the card wizard instead of the plain fields.
import { useState } from 'react';
import type { Account, AccountType, CardPaymentType, Id } from '../../answers';
import { Button } from '../../widgets/Button';
import { Field, Select, TextInput } from '../../widgets/form';
import { useSubmit } from '../../widgets/useSubmit';
import { shownReason } from '../../format/inputRules';
import {
  accountBlocked, accountBody, accountFormFrom, accountReasons, accountTypeOptions, accountUpdateBody, newAccountForm,
  newCardBody, payingAccountOptions, wantsDefault, type AccountFormState, type AccountPatch, type NewAccountBody,
} from './accountRules';
import { AccountFields } from './AccountFields';
import { CreditCardWizard } from './CreditCardWizard';

// A new account is saved with a create's body, an edited one with what
// changed; onSave rejects with the error to show in the form.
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
      <NameAndType
        form={form}
        nameReason={why('name')}
        editing={editing}
        newCard={newCard}
        onName={(v) => set({ name: v })}
        onType={(type) => {
          set({ type });
          setMode(null);
        }}
      />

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
        <AccountFields form={form} initial={initial} set={set} why={why} editing={editing} payFrom={payFrom} />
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

// The name and the type, which an edit cannot change (choosing another type
// starts a card's payment mode over).
function NameAndType({ form, nameReason, editing, newCard, onName, onType }: {
  form: AccountFormState;
  nameReason: string | null;
  editing: boolean;
  newCard: boolean;
  onName: (name: string) => void;
  onType: (type: AccountType) => void;
}) {
  return (
    <>
      <Field label="Account name" required error={nameReason}>
        <TextInput
          value={form.name}
          autoFocus
          placeholder={newCard ? 'Thistle Rewards, Store Card, etc.' : 'Thistle Everyday Checking'}
          onChange={onName}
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
          onChange={(v) => onType(v as AccountType)}
        />
      </Field>
    </>
  );
}
