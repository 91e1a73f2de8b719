// A new balance for one account; for a card, its posted balance and the
// charges still pending.
import { useState } from 'react';
import type { Account } from '../../answers';
import { formatMoney, sumAmounts } from '../../format/money';
import { typedAmount } from '../../format/inputRules';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput } from '../../widgets/form';
import { useSubmit } from '../../widgets/useSubmit';
import { balanceReasons, balanceUpdateBody, type BalanceUpdateBody } from './accountRules';

export interface BalanceUpdateFormProps {
  account: Account;
  // Rejects with the error to show in the form.
  onSave: (body: BalanceUpdateBody) => Promise<void>;
  onCancel: () => void;
}

export function BalanceUpdateForm({ account, onSave, onCancel }: BalanceUpdateFormProps) {
  const isCard = account.type === 'credit_card';
  // The stored, signed balance: an overdrawn account or a card in credit
  // keeps its sign when the user only confirms it.
  const [amount, setAmount] = useState(String(account.current_balance ?? 0));
  const [pending, setPending] = useState('');
  const [pendingShown, setPendingShown] = useState(false);
  const { busy, error, submit } = useSubmit();

  const posted = typedAmount(amount);
  const pendingAmount = typedAmount(pending);
  const total = sumAmounts([posted, pendingAmount]);
  const showSummary = isCard && (pendingShown || pendingAmount > 0);

  const reasons = balanceReasons(amount, pending, pendingShown);
  const blocked = busy || reasons.amount !== null || reasons.pending !== null;
  const save = () => submit(() => onSave(balanceUpdateBody(isCard, amount, pending, pendingShown)));

  return (
    <form
      className="balance-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!blocked) void save();
      }}
    >
      <p className="panel-hint">
        Update the current balance for <strong>{account.name}</strong>. This becomes the starting point for your forecast.
      </p>
      <Field label={isCard ? 'Posted balance' : 'Current balance'} required error={reasons.amount}>
        <MoneyInput value={amount} autoFocus onChange={setAmount} />
      </Field>
      {isCard && !pendingShown && (
        <button type="button" className="link-button" onClick={() => setPendingShown(true)}>
          + Add pending transactions
        </button>
      )}
      {isCard && pendingShown && (
        <Field
          label="Pending transactions"
          hint="Charges that haven't posted yet — added to posted balance"
          error={reasons.pending}
        >
          <MoneyInput value={pending} placeholder="0.00" onChange={setPending} />
        </Field>
      )}
      {showSummary && (
        <dl className="balance-summary">
          <div><dt>Posted</dt><dd className="mono">{formatMoney(posted)}</dd></div>
          {pendingShown && <div><dt>Pending</dt><dd className="mono">{formatMoney(pendingAmount)}</dd></div>}
          <div className="balance-summary-total">
            <dt>Total balance</dt><dd className="mono negative">{formatMoney(total)}</dd>
          </div>
        </dl>
      )}
      {error && <div className="form-error" role="alert">{error}</div>}
      <div className="form-actions">
        <Button variant="secondary" onClick={onCancel}>Cancel</Button>
        <Button submit disabled={blocked}>{busy ? 'Updating…' : 'Update balance'}</Button>
      </div>
    </form>
  );
}
