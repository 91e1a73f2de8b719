// After a fixed-payment card is created: the amount of its monthly payment
// bill and the account it is paid from.
import { useState } from 'react';
import type { Account } from '../../answers';
import { readAmount } from '../../format/inputRules';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput, Select } from '../../widgets/form';
import { useSubmit } from '../../widgets/useSubmit';
import { payingAccountOptions, paymentBillDefault, paymentBillPayFrom } from './accountRules';

export interface PaymentBillSetupProps {
  account: Account;
  accounts: readonly Account[];
  // Rejects with the error to show in the form.
  onDone: (body: { cc_fixed_amount: number; cc_payment_account_id: number }) => Promise<void>;
  onSkip: () => void;
}

export function PaymentBillSetup({ account, accounts, onDone, onSkip }: PaymentBillSetupProps) {
  const proposed = paymentBillDefault(account.current_balance);
  const [amount, setAmount] = useState('');
  // The wizard's "Pay from" choice stays the choice here.
  const [payFrom, setPayFrom] = useState(() => String(paymentBillPayFrom(account, accounts) ?? ''));
  const { busy, error, submit } = useSubmit();

  // A blank amount takes the proposed one; a typed one is above 0.
  const typed = readAmount(amount, { sign: 'positive', optional: true });
  const reason = typed.reason;
  const create = () =>
    submit(() =>
      onDone({
        cc_fixed_amount: typed.value ?? proposed,
        cc_payment_account_id: Number(payFrom),
      }),
    );

  return (
    <div className="setup-panel">
      <p className="panel-hint">
        Set up a monthly payment bill for <strong>{account.name}</strong>. This will debit your checking account and
        reduce the card balance each month.
      </p>
      <Field label="Monthly payment amount" error={reason}>
        <MoneyInput value={amount} autoFocus placeholder={String(proposed)} onChange={setAmount} />
      </Field>
      <Field label="Pay from" hint="Which account this payment comes out of">
        <Select
          value={payFrom}
          options={payingAccountOptions(accounts, account.id)}
          placeholder="Select account…"
          onChange={setPayFrom}
        />
      </Field>
      {error && <div className="form-error" role="alert">{error}</div>}
      <div className="form-actions">
        <Button variant="secondary" onClick={onSkip}>Skip for now</Button>
        <Button disabled={busy || payFrom === '' || reason !== null} onClick={() => void create()}>
          {busy ? 'Creating…' : 'Create payment bill'}
        </Button>
      </div>
    </div>
  );
}
