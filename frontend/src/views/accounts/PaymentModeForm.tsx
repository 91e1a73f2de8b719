// How a card's payment is computed. A switch that would delete scheduled
// amounts or the applied Prune plan is refused with "confirm_required"; the
// person is then told exactly what goes, and confirming sends it again.
import { useState } from 'react';
import { createPortal } from 'react-dom';
import type { Account, CardPaymentType } from '../../answers';
import { asksToWipePlan, confirmedSwitch, type ModeSwitch } from '../../cards/modeSwitch';
import { ModeSwitchQuestion } from '../../cards/ModeSwitchQuestion';
import { useModeSwitchLoss } from './useAccountsData';
import { readAmount } from '../../format/inputRules';
import { plainError } from '../../format/errors';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput, Select } from '../../widgets/form';
import { ConfirmDialog } from '../../widgets/overlays';
import { useSubmit } from '../../widgets/useSubmit';
import { cardPaymentModeOptions } from './accountRules';

export type { ModeSwitch } from '../../cards/modeSwitch';

export interface PaymentModeFormProps {
  account: Account;
  // Rejects with the back end's error (its code tells a confirmation apart).
  onSave: (body: ModeSwitch) => Promise<void>;
  onCancel: () => void;
}

export function PaymentModeForm({ account, onSave, onCancel }: PaymentModeFormProps) {
  const [mode, setMode] = useState<CardPaymentType>(account.cc_payment_type ?? 'full');
  const [fixed, setFixed] = useState(account.cc_fixed_amount === null ? '' : String(account.cc_fixed_amount));
  const { busy, error, setError, submit } = useSubmit();
  const loadModeSwitchLoss = useModeSwitchLoss();
  const [confirming, setConfirming] = useState<{ body: ModeSwitch; lines: string[] } | null>(null);

  // A switch that would delete something says exactly what and asks; when
  // nothing the person made goes, it is sent confirmed without a question.
  // Any other refusal shows.
  const send = (body: ModeSwitch): Promise<void> =>
    submit(() => onSave(body), {
      failed: (e) => {
        if (!asksToWipePlan(e)) {
          setError(plainError(e));
          return;
        }
        loadModeSwitchLoss(account).then(
          (lines) => (lines.length === 0 ? void send(confirmedSwitch(body)) : setConfirming({ body, lines })),
          (err: unknown) => setError(plainError(err)),
        );
      },
    });

  // A fixed payment is an amount above 0: a minus would turn it into a draw.
  const fixedRead = readAmount(fixed, { sign: 'positive' });
  const blocked = busy || (mode === 'fixed' && fixedRead.reason !== null);
  const body = (): ModeSwitch => (mode === 'fixed' ? { mode, fixed_amount: fixedRead.value ?? 0 } : { mode });

  return (
    <form
      className="mode-form"
      onSubmit={(e) => {
        e.preventDefault();
        // Sent as asked: the back end answers "confirm_required" only when
        // something would go, so a switch that changes nothing asks nothing.
        if (!blocked) void send(body());
      }}
    >
      <p className="panel-hint">Change how <strong>{account.name}</strong> payments are computed.</p>
      <Field label="Payment mode">
        <Select value={mode} options={cardPaymentModeOptions} onChange={(v) => setMode(v as CardPaymentType)} />
      </Field>
      {mode === 'fixed' && (
        <Field
          label="Fixed monthly payment"
          required
          hint="Amount to pay each month"
          error={fixed.trim() === '' ? null : fixedRead.reason}
        >
          <MoneyInput value={fixed} placeholder="150.00" onChange={setFixed} />
        </Field>
      )}
      {error && <div className="form-error" role="alert">{error}</div>}
      <div className="form-actions">
        <Button variant="secondary" onClick={onCancel}>Cancel</Button>
        <Button submit disabled={blocked}>
          {busy ? 'Saving…' : 'Change mode'}
        </Button>
      </div>
      {confirming && createPortal(
        <ConfirmDialog
          message={<ModeSwitchQuestion name={account.name} lines={confirming.lines} />}
          onCancel={() => setConfirming(null)}
          onConfirm={() => {
            const again = confirmedSwitch(confirming.body);
            setConfirming(null);
            void send(again);
          }}
        />,
        document.body,
      )}
    </form>
  );
}
