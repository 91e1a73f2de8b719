// Paying a computed card bill differently: another amount for the shown month
// only, or a switch of the card's payment mode from now on.
import { useState } from 'react';
import type { Account, ChecklistBill } from '../../../answers';
import { asksToWipePlan } from '../../../cards/modeSwitch';
import { ModeSwitchQuestion } from '../../../cards/ModeSwitchQuestion';
import { plainError } from '../../../format/errors';
import { readAmount } from '../../../format/inputRules';
import { formatMonthLong } from '../../../format/months';
import { Button } from '../../../widgets/Button';
import { Field, MoneyInput } from '../../../widgets/form';
import { useSubmit } from '../../../widgets/useSubmit';
import { modeBody, payAmountReason, payOptions } from './editors';
import { useEditorWrites, useModeSwitchLoss } from './useEditorCalls';

export interface PayDifferentDialogProps {
  bill: ChecklistBill;
  monthKey: string;
  accounts: readonly Account[];
  onSave: () => void;
}

type Mode = 'fixed' | 'minimum';

// The side panel's own close button closes it.
export function PayDifferentDialog({ bill, monthKey, accounts, onSave }: PayDifferentDialogProps) {
  const [amount, setAmount] = useState(String(bill.display_amount ?? bill.default_amount ?? 0));
  const loadModeSwitchLoss = useModeSwitchLoss();
  // The mode whose switch waits for the user to confirm what it deletes.
  const [confirming, setConfirming] = useState<{ mode: Mode; lines: string[] } | null>(null);
  const [saving, setSaving] = useState<'month' | Mode | null>(null);
  // A failed save shows its message under the amount.
  const { busy, error, setError, submit } = useSubmit();
  const writes = useEditorWrites();
  const options = payOptions(bill, accounts);
  const account = options.account;

  const justThisMonth = () => {
    const reason = payAmountReason(amount, 'month');
    const value = readAmount(amount).value;
    if (reason !== null || value === null) {
      setError(reason);
      return;
    }
    setError(null);
    setSaving('month');
    void submit(() => writes.setMonthOverride({ bill_id: bill.id, effective_month: monthKey, amount: value }), {
      done: onSave,
    });
  };

  const switchMode = (mode: Mode, confirm: boolean) => {
    if (!account) return;
    const reason = mode === 'fixed' ? payAmountReason(amount, 'fixed') : null;
    if (reason !== null) {
      setError(reason);
      return;
    }
    setConfirming(null);
    setSaving(mode);
    // A switch that would delete scheduled amounts says exactly which and
    // asks first; when none the person made would go, it is sent confirmed.
    void submit(() => writes.setCardMode(account.id, modeBody(mode, amount, confirm)), {
      done: onSave,
      failed: (e) => {
        if (!asksToWipePlan(e)) {
          setError(plainError(e));
          return;
        }
        loadModeSwitchLoss(account).then(
          (lines) => (lines.length === 0 ? switchMode(mode, true) : setConfirming({ mode, lines })),
          (err: unknown) => setError(plainError(err)),
        );
      },
    });
  };

  // The switch goes first as asked; the back end asks only when something would go.
  const attemptSwitch = (mode: Mode) => {
    setError(null);
    switchMode(mode, false);
  };

  return (
    <div className="cf-form">
      <p className="cf-hint">
        Override the payment for <b>{formatMonthLong(monthKey)}</b> only, or change the mode going forward.
      </p>
      <Field label="Amount this month" error={error}>
        <MoneyInput value={amount} onChange={setAmount} />
      </Field>
      {confirming ? (
        <div className="cf-confirm" role="alert">
          <ModeSwitchQuestion name={account?.name ?? 'this card'} lines={confirming.lines} />
          <div className="cf-confirm-actions">
            <Button variant="secondary" onClick={() => setConfirming(null)}>Cancel</Button>
            <Button variant="danger" onClick={() => switchMode(confirming.mode, true)}>Confirm</Button>
          </div>
        </div>
      ) : null}
      <div className="cf-pay-actions">
        <Button saves disabled={busy} onClick={justThisMonth}>{busy && saving === 'month' ? 'Saving…' : 'Just this month'}</Button>
        {options.fixed && (
          <Button variant="secondary" disabled={busy} onClick={() => attemptSwitch('fixed')}>Fixed amount going forward</Button>
        )}
        {options.minimum && (
          <Button variant="secondary" disabled={busy} onClick={() => attemptSwitch('minimum')}>
            Switch to minimum going forward
          </Button>
        )}
      </div>
      <p className="cf-note">"Just this month" writes a one-month override that resets automatically next month.</p>
    </div>
  );
}
