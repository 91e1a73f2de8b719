// How a card's payment is computed. Leaving a mode that an applied Prune
// plan wrote amounts for asks first, then sends the switch again confirmed.
import { useState } from 'react';
import { createPortal } from 'react-dom';
import type { Account, CardPaymentType } from '../../answers';
import { isBlankAmount } from '../../cards/statementForm';
import { parseMoney } from '../../format/money';
import { errorMessage } from '../../store/boot';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput, Select } from '../../widgets/form';
import { ConfirmDialog } from '../../widgets/overlays';
import { cardPaymentModeOptions } from './accountRules';

export interface ModeSwitch {
  mode: CardPaymentType;
  fixed_amount?: number;
  confirm_wipe_schedule?: boolean;
}

export interface PaymentModeFormProps {
  account: Account;
  // Rejects with the back end's error (its code tells a confirmation apart).
  onSave: (body: ModeSwitch) => Promise<void>;
  onCancel: () => void;
}

export function PaymentModeForm({ account, onSave, onCancel }: PaymentModeFormProps) {
  const [mode, setMode] = useState<CardPaymentType>(account.cc_payment_type ?? 'full');
  const [fixed, setFixed] = useState(account.cc_fixed_amount === null ? '' : String(account.cc_fixed_amount));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<ModeSwitch | null>(null);

  const send = async (body: ModeSwitch) => {
    setBusy(true);
    setError(null);
    try {
      await onSave(body);
    } catch (e) {
      if ((e as { code?: unknown }).code === 'confirm_required') setConfirming(body);
      else setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  const body = (): ModeSwitch => (mode === 'fixed' ? { mode, fixed_amount: parseMoney(fixed) } : { mode });

  return (
    <form
      className="mode-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (!busy && !(mode === 'fixed' && isBlankAmount(fixed))) void send(body());
      }}
    >
      <p className="panel-hint">Change how <strong>{account.name}</strong> payments are computed.</p>
      <Field label="Payment mode">
        <Select value={mode} options={cardPaymentModeOptions} onChange={(v) => setMode(v as CardPaymentType)} />
      </Field>
      {mode === 'fixed' && (
        <Field label="Fixed monthly payment" hint="Amount to pay each month">
          <MoneyInput value={fixed} placeholder="150.00" onChange={setFixed} />
        </Field>
      )}
      {error && <div className="form-error" role="alert">{error}</div>}
      <div className="form-actions">
        <Button variant="secondary" onClick={onCancel}>Cancel</Button>
        <Button submit disabled={busy || (mode === 'fixed' && isBlankAmount(fixed))}>
          {busy ? 'Saving…' : 'Change mode'}
        </Button>
      </div>
      {confirming && createPortal(
        <ConfirmDialog
          message="Switching away from your applied Prune plan deletes its future scheduled amounts. Continue?"
          onCancel={() => setConfirming(null)}
          onConfirm={() => {
            const again = { ...confirming, confirm_wipe_schedule: true };
            setConfirming(null);
            void send(again);
          }}
        />,
        document.body,
      )}
    </form>
  );
}
