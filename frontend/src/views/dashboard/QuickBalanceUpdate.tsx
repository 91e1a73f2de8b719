// The pop-up a tile opens to record a balance: the amount (what is owed on
// a card or line of credit, the signed balance otherwise), a card's pending
// charges, and a pay-in-full card's statement window.
import { useRef, useState } from 'react';
import type { Account } from '../../answers';
import { isPayInFullCard } from '../../cards/debt';
import { StatementWindowFields } from '../../cards/StatementWindowFields';
import {
  emptyStatementForm, sameStatementForm, statementFormBody, statementFormFromWindow, statementRefused, type StatementForm,
} from '../../cards/statementForm';
import { formatMoney } from '../../format/money';
import { plainError } from '../../format/errors';
import { readAmount, typedAmount } from '../../format/inputRules';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput, TextInput } from '../../widgets/form';
import { useLayer } from '../../widgets/layers';
import { useDiscardQuestion } from '../../widgets/overlays';
import { useUnsavedCheck } from '../../widgets/unsaved';
import { useSubmit } from '../../widgets/useSubmit';
import { initialBalanceText, pendingSum, quickUpdateTotal, type PendingCharge } from './tiles';
import { useQuickBalance } from './useAccountTiles';

export interface QuickBalanceUpdateProps {
  account: Account;
  onSaved: () => void;
  onClose: () => void;
}

export function QuickBalanceUpdate({ account, onSaved, onClose }: QuickBalanceUpdateProps) {
  const { notify } = useApp();
  const card = account.type === 'credit_card';
  const payInFull = isPayInFullCard(account);
  const [amount, setAmount] = useState(() => initialBalanceText(account));
  const [charges, setCharges] = useState<PendingCharge[]>([]);
  const [form, setForm] = useState<StatementForm>(emptyStatementForm);
  const [baseline, setBaseline] = useState<StatementForm>(emptyStatementForm);
  const typed = useRef(false);
  const { busy, submit } = useSubmit();
  // Escape or a click beside the pop-up with something typed asks first, as a
  // panel does; Cancel is the way to drop it without a word.
  const dirty =
    amount !== initialBalanceText(account) || charges.length > 0 || (typed.current && !sameStatementForm(form, baseline));
  const { requestClose, question } = useDiscardQuestion(() => dirty, onClose);
  // Quitting the window asks over it too.
  useUnsavedCheck(() => dirty);
  const layer = useLayer<HTMLDivElement>(true, requestClose, { trap: true });

  // A failed read leaves the fields empty.
  const writes = useQuickBalance(account.id, payInFull, (window) => {
    const loaded = statementFormFromWindow(window);
    setBaseline(loaded);
    // What the user has already typed is theirs.
    if (!typed.current) setForm(loaded);
  });

  const total = quickUpdateTotal(amount, charges);
  // A balance is never taken from an empty field; pending charges are 0 or more.
  const amountReason = readAmount(amount, { sign: 'any' }).reason;
  const chargeReason = charges.map((c) => readAmount(c.amount, { optional: true }).reason).find((r) => r !== null) ?? null;
  const blocked = busy || amountReason !== null || chargeReason !== null || (payInFull && statementRefused(form));

  const save = () =>
    !blocked && submit(
      async () => {
        await writes.updateBalance(total);
        if (payInFull && total > 0 && !sameStatementForm(form, baseline)) {
          await writes.setStatementWindow(statementFormBody(form));
        }
      },
      {
        done: () => {
          notify(`${account.name} updated to ${formatMoney(total)}`);
          onSaved();
        },
        failed: (error) => notify(`Update failed: ${plainError(error)}`, 'error'),
      },
    );

  const setCharge = (index: number, change: Partial<PendingCharge>) =>
    setCharges((list) => list.map((c, i) => (i === index ? { ...c, ...change } : c)));

  return (
    <div className="overlay overlay-center">
      <div className="backdrop" data-testid="quick-update-backdrop" onClick={layer.onBackdropClick} />
      <div ref={layer.ref} className="dialog quick-update" role="dialog" aria-modal="true" aria-label={`Update ${account.name}`} tabIndex={-1}>
        <h2 className="quick-update-title">{`Update ${account.name}`}</h2>
        <p className="quick-update-hint">
          {card
            ? 'Enter the balance shown in your CC app, then add any pending charges not yet posted.'
            : 'Enter your current balance as shown in your bank or app.'}
        </p>
        <Field label={card ? 'Posted balance' : 'Current balance'} error={amountReason}>
          <MoneyInput
            value={amount}
            onChange={setAmount}
            autoFocus
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !card) void save();
            }}
          />
        </Field>
        {card && (
          <div className="quick-update-pending">
            {charges.map((charge, i) => (
              <div key={i} className="quick-update-charge">
                <TextInput
                  value={charge.description}
                  placeholder="Description (optional)"
                  onChange={(description) => setCharge(i, { description })}
                />
                <MoneyInput value={charge.amount} placeholder="0.00" onChange={(value) => setCharge(i, { amount: value })} />
                <button
                  type="button"
                  className="icon-button"
                  title="Remove pending charge"
                  onClick={() => setCharges((list) => list.filter((_, j) => j !== i))}
                >
                  ×
                </button>
              </div>
            ))}
            {chargeReason && <div className="field-error">{chargeReason}</div>}
            <Button variant="ghost" size="sm" onClick={() => setCharges((list) => [...list, { description: '', amount: '' }])}>
              + Add pending charge
            </Button>
            {charges.length > 0 && (
              <div className="quick-update-total mono">
                <span>{`${formatMoney(typedAmount(amount))} + ${formatMoney(pendingSum(charges))} pending`}</span>
                <strong>{`= ${formatMoney(total)}`}</strong>
              </div>
            )}
          </div>
        )}
        {payInFull && (
          <StatementWindowFields
            balance={total}
            form={form}
            onChange={(next) => {
              typed.current = true;
              setForm(next);
            }}
          />
        )}
        <div className="dialog-actions">
          <Button variant="secondary" onClick={onClose}>Cancel</Button>
          <Button onClick={() => void save()} disabled={blocked}>
            {busy ? 'Saving…' : `Update to ${formatMoney(total)}`}
          </Button>
        </div>
      </div>
      {question}
    </div>
  );
}
