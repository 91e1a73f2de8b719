// The first step of a new credit card: how the card is paid, its balance,
// and the account it is paid from.
import { cardPaymentTypes, type Account, type CardPaymentType } from '../../answers';
import { paymentModeLabels } from '../../format/labels';
import { Field, MoneyInput } from '../../widgets/form';
import { owedBalanceHint, payingAccountOptions, type AccountFormState } from './accountRules';
import { PayingAccountField } from './PayingAccountField';

export interface CreditCardWizardProps {
  form: AccountFormState;
  setForm: (form: AccountFormState) => void;
  mode: CardPaymentType | null;
  setMode: (mode: CardPaymentType) => void;
  accounts: readonly Account[];
  // The reasons shown beside the balance and the rate.
  reasons: { current_balance: string | null; interest_rate: string | null };
}

const tiles = cardPaymentTypes.map((mode) => ({ mode, ...paymentModeLabels.credit_card[mode].tile }));

export function CreditCardWizard({ form, setForm, mode, setMode, accounts, reasons }: CreditCardWizardProps) {
  const payFrom = payingAccountOptions(accounts);
  const set = (patch: Partial<AccountFormState>) => setForm({ ...form, ...patch });
  return (
    <div className="card-wizard">
      <div className="card-wizard-note">
        <div className="card-wizard-note-title">A quick note before you start</div>
        <p>
          Credit cards in Tillora are tracked as <strong>accounts</strong> — we watch the balance go up and down as you
          spend and pay, so your forecast always reflects what you actually owe.
        </p>
        <p>You'll need two things:</p>
        <ul>
          <li><strong>Your current balance</strong> — open your card's app and grab the number. An estimate is completely fine.</li>
          <li><strong>How you pay it</strong> — in full each month, a fixed amount, or the minimum — and which account pays it.</li>
        </ul>
        <p>
          Not sure of the exact numbers? Guess. You can update your balance any time and the forecast adjusts
          automatically. A rough forecast today is better than a perfect one never.
        </p>
      </div>

      <div className="card-wizard-tiles" role="radiogroup" aria-label="How you pay this card">
        {tiles.map((t) => (
          <button
            key={t.mode}
            type="button"
            role="radio"
            aria-checked={mode === t.mode}
            className={`card-wizard-tile${mode === t.mode ? ' is-chosen' : ''}`}
            onClick={() => setMode(t.mode)}
          >
            <span className="card-wizard-tile-icon" aria-hidden="true">{t.icon}</span>
            <span className="card-wizard-tile-title">{t.title}</span>
            <span className="card-wizard-tile-text">{t.text}</span>
          </button>
        ))}
      </div>

      <Field label="Current balance" hint={owedBalanceHint} error={reasons.current_balance}>
        <MoneyInput value={form.current_balance} placeholder="0.00" onChange={(v) => set({ current_balance: v })} />
      </Field>

      {mode === 'full' &&
        (payFrom.length > 0 ? (
          <PayingAccountField
            label="Autopay from"
            required
            hint="Which account pays this card each month"
            value={form.cc_payment_account_id}
            options={payFrom}
            onChange={(v) => set({ cc_payment_account_id: v })}
          />
        ) : (
          <p className="card-wizard-missing">No checking account found — add one first, then come back to finish setup.</p>
        ))}

      {(mode === 'fixed' || mode === 'minimum') && (
        <>
          <Field
            label="Interest rate / APR (%)"
            hint="e.g. 24.99 for 24.99% APR — used to project your balance declining over time"
            error={reasons.interest_rate}
          >
            <MoneyInput kind="percent" value={form.interest_rate} placeholder="0.00" onChange={(v) => set({ interest_rate: v })} />
          </Field>
          {payFrom.length > 0 && (
            <PayingAccountField
              value={form.cc_payment_account_id}
              options={payFrom}
              onChange={(v) => set({ cc_payment_account_id: v })}
            />
          )}
        </>
      )}
    </div>
  );
}
