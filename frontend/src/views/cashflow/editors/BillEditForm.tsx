// Editing a bill from the checklist: its label everywhere, its amount for the
// shown month only or from the shown month on.
import { useState } from 'react';
import type { Account, ChecklistBill, Id } from '../../../answers';
import { readAmount, shownReason } from '../../../format/inputRules';
import { formatMonthLong } from '../../../format/months';
import { Button } from '../../../widgets/Button';
import { Field, MoneyInput, TextInput } from '../../../widgets/form';
import type { MonthClass } from '../months';
import { billEditMode, billEditReasons } from './editors';
import { DeleteButton } from '../../../widgets/DeleteButton';
import { useSubmit } from '../../../widgets/useSubmit';
import { EditorActions, quoted } from './EditorActions';
import { useEditorWrites } from './useEditorCalls';

export interface BillEditFormProps {
  bill: ChecklistBill;
  // The bills whose payment the projection computes (from the store's list).
  computedBills: ReadonlySet<Id>;
  // The accounts' payment bills (the store's list marks them).
  cardBills: ReadonlySet<Id>;
  // The account the bill pays into, when it is one of the person's.
  payee?: Pick<Account, 'type'>;
  monthKey: string;
  cls: MonthClass;
  onSave: () => void;
  onDelete: () => void;
  onClose: () => void;
}

export function BillEditForm({ bill, computedBills, cardBills, payee, monthKey, cls, onSave, onDelete, onClose }: BillEditFormProps) {
  const mode = billEditMode(bill, computedBills, cls);
  // An account's payment bill changes with the account: its regular amount
  // is the card's payment, set on Accounts, and it goes only with the account
  // (the back end refuses its delete). A month's own amount is set here.
  const managed = cardBills.has(bill.id);
  const [label, setLabel] = useState(bill.label);
  const [amount, setAmount] = useState(mode.startAmount);
  const { busy, error, submit } = useSubmit();
  const writes = useEditorWrites();
  const month = formatMonthLong(monthKey);
  const reasons = billEditReasons(label, amount, mode.editable);
  const blocked = busy || reasons.label !== null || reasons.amount !== null;

  // The label goes first, and only when it changed. Where the amount cannot
  // be changed, the label is all there is to save: unchanged, nothing is.
  const save = (amountCall?: () => Promise<unknown>) =>
    submit(async () => {
      await writes.renameBill(bill, label);
      if (amountCall) await amountCall();
    }, { done: onSave });
  const body = () => ({ bill_id: bill.id, effective_month: monthKey, amount: readAmount(amount).value ?? 0 });
  // An amount left as the month shows it is no amount change: writing it
  // would hold the bill at today's figure and hide a later change of the
  // bill's own amount. A changed label alone is saved alone.
  const amountCall = (call: () => Promise<unknown>) =>
    readAmount(amount).value === readAmount(mode.startAmount).value ? undefined : call;
  // "From … forward" holds for the shown month too: a one-month amount set
  // there earlier is replaced in the same write, not left to outrank it.

  return (
    <div className="cf-form">
      <p className="cf-hint">
        Editing <b>{bill.label}</b>.
        {mode.note === 'editable' && !managed &&
          ' "This month only" changes just this month. To change this month and every month after, use "From … forward".'}
        {mode.note === 'editable' && managed &&
          ' "This month only" changes just this month. Its regular payment is set with the account\'s payment mode on Accounts.'}
        {mode.note === 'past' && " Past months can't be changed here — only the label, which applies everywhere."}
        {mode.note === 'computed' && computedNote(payee)}
      </p>
      <Field label="Label" required error={shownReason(reasons.label, label, bill.label)}>
        <TextInput value={label} onChange={setLabel} />
      </Field>
      <Field
        label="Amount"
        error={shownReason(reasons.amount, amount, mode.startAmount)}
        hint={mode.note === 'computed' ? 'Computed automatically — use the ↕ button on the checklist to pay a different amount this month' : undefined}
      >
        <MoneyInput value={amount} onChange={setAmount} disabled={!mode.editable} />
      </Field>
      {mode.editable && (
        <div className="cf-pay-actions">
          <Button saves disabled={blocked} onClick={() => void save(amountCall(() => writes.setMonthOverride(body())))}>
            {busy ? '…' : 'This month only'}
          </Button>
          {!managed && (
            <Button
              saves
              variant="secondary"
              disabled={blocked}
              onClick={() => void save(amountCall(() => writes.createScheduleEntry({ ...body(), label: null, replace_month_override: true })))}
            >
              {busy ? '…' : `From ${month} forward →`}
            </Button>
          )}
        </div>
      )}
      {error && <div className="form-error" role="alert">{error}</div>}
      <EditorActions
        left={managed ? undefined : (
          <DeleteButton
            question={`Delete ${quoted(bill.label)}? This removes the bill entirely and cannot be undone.`}
            disabled={busy}
            onConfirm={() => void submit(() => writes.deleteBill(bill.id), { done: onDelete })}
          />
        )}
      >
        <Button variant="secondary" onClick={onClose}>Cancel</Button>
        {!mode.editable && (
          <Button saves disabled={blocked} onClick={() => void save()}>{busy ? 'Saving…' : 'Save changes'}</Button>
        )}
      </EditorActions>
    </div>
  );
}

// A computed payment in the words of what it pays: a line of credit paid
// interest only pays the month's interest, a card what its mode asks.
function computedNote(payee: Pick<Account, 'type'> | undefined): string {
  return payee?.type === 'line_of_credit'
    ? " This line of credit's payment is the month's interest, computed automatically each month — the amount below can't be edited directly."
    : " This card's payment is computed automatically each month — the amount below can't be edited directly.";
}
