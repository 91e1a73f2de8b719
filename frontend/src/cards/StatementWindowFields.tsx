// The statement-window inputs of a pay-in-full card: this month's payment (or
// that it is already paid) and next month's, with what is left over.
import { formatMoney } from '../format/money';
import { addMonths, currentYearMonth, monthYearText } from '../format/months';
import { Field, MoneyInput, Toggle } from '../widgets/form';
import { statementCarryOver, statementReasons, type StatementForm } from './statementForm';

export interface StatementWindowFieldsProps {
  balance: number; // the balance owed, positive
  form: StatementForm;
  onChange: (form: StatementForm) => void;
}

export function StatementWindowFields({ balance, form, onChange }: StatementWindowFieldsProps) {
  if (!(balance > 0)) return null;
  const today = currentYearMonth();
  const carry = statementCarryOver(balance, form, today);
  const reasons = statementReasons(form);
  return (
    <div className="statement-window">
      <p className="statement-window-hint">
        Tell us only what you already know. Anything you leave blank is worked out from the balance.
      </p>
      <Field label={`${monthYearText(today)} payment`} error={reasons.m1}>
        <div className="statement-window-row">
          <Toggle checked={form.paid} label="Already paid" onChange={(v) => onChange({ ...form, paid: v === 1 })} />
          <MoneyInput
            value={form.m1}
            placeholder="Amount due"
            disabled={form.paid}
            onChange={(m1) => onChange({ ...form, m1 })}
          />
        </div>
      </Field>
      <Field label={`${monthYearText(addMonths(today, 1))} payment`} hint="Leave blank if this statement hasn't posted yet" error={reasons.m2}>
        <MoneyInput value={form.m2} placeholder="Not posted yet" onChange={(m2) => onChange({ ...form, m2 })} />
      </Field>
      {carry.kind === 'carries' && (
        <div className="statement-window-carry">
          {'→ carries to '}{monthYearText(carry.month)} <span className="mono">{formatMoney(carry.amount)}</span>
        </div>
      )}
      {carry.kind === 'covered' && (
        <div className="statement-window-carry">$0 carries forward — you've entered more than this card's balance.</div>
      )}
    </div>
  );
}
