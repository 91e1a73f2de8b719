// The rules of the Cash Flow editors, apart from React: what a bill's editor
// lets the user change, which payment modes a card bill offers, the envelope
// budget's arithmetic and the bodies the forms send.
import type { Body } from '../../../api';
import type { Account, ChecklistBill, Id } from '../../../answers';
import { isPayInFullCard } from '../../../cards/debt';
import { itemFields, transferAccounts, transferAccountsReason } from '../../../oneTime/items';
import { confirmedSwitch, type ModeSwitch } from '../../../cards/modeSwitch';
import { isBlankText, patchOf, readAmount, readLabel } from '../../../format/inputRules';
import { fromMonthInput } from '../../../format/months';
import type { MonthClass } from '../months';

// ---- Bills ----

export type BillEditNote = 'editable' | 'past' | 'computed';

export interface BillEditMode {
  // The amount field's starting text.
  startAmount: string;
  editable: boolean;
  // Which explanation the hint gives.
  note: BillEditNote;
}

// Every bill starts at the amount due in the month shown (a schedule entry or
// an override of that month included), so a save that only renames writes
// no other amount. Past months keep their amounts; the current month's
// computed payment is changed with the pay-differently dialog instead.
// `computedBills`: the bills whose payment the projection computes.
export function billEditMode(bill: ChecklistBill, computedBills: ReadonlySet<Id>, cls: MonthClass): BillEditMode {
  const computed = computedBills.has(bill.id);
  const start = bill.display_amount ?? bill.default_amount;
  const note: BillEditNote = cls === 'past' ? 'past' : cls === 'current' && computed ? 'computed' : 'editable';
  return { startAmount: String(start ?? 0), editable: note === 'editable', note };
}

// Why the bill editor cannot save yet: a blank label, or (where the amount
// can be changed) an amount that is not one.
export function billEditReasons(label: string, amountText: string, editable: boolean) {
  return { label: readLabel(label).reason, amount: editable ? readAmount(amountText).reason : null };
}

// ---- Paying a computed card bill differently ----

export interface PayOptions {
  account: Account | undefined;
  // "Fixed amount going forward": not when the account is already paid a
  // fixed amount.
  fixed: boolean;
  // "Switch to minimum going forward": cards paid in full only.
  minimum: boolean;
}

export function payOptions(bill: Pick<ChecklistBill, 'pay_to_account_id'>, accounts: readonly Account[]): PayOptions {
  const account = accounts.find((a) => a.id === bill.pay_to_account_id);
  const mode = account?.type === 'line_of_credit' ? account.loc_payment_type : account?.cc_payment_type;
  return {
    account,
    fixed: account !== undefined && mode !== 'fixed',
    minimum: account !== undefined && isPayInFullCard(account),
  };
}

// The amount field of the pay-differently dialog: an amount above 0 for
// "Just this month"; for a switch to a fixed payment, blank or 0 keeps the
// card's stored amount, and a minus (which would make the payment a draw) is
// refused.
export function payAmountReason(amountText: string, use: 'month' | 'fixed'): string | null {
  if (use === 'month') return readAmount(amountText, { sign: 'positive' }).reason;
  return readAmount(amountText, { optional: true }).reason;
}

// The body of a mode switch; a fixed amount of 0 is left out, so the card
// keeps its stored amount.
export function modeBody(mode: 'fixed' | 'minimum', amountText: string, confirm: boolean): ModeSwitch {
  const body: ModeSwitch = { mode };
  const amount = readAmount(amountText, { optional: true }).value ?? 0;
  if (mode === 'fixed' && amount > 0) body.fixed_amount = amount;
  return confirm ? confirmedSwitch(body) : body;
}

// ---- Envelope spending ----

export interface EnvelopeTotals {
  budget: number;
  spent: number;
  remaining: number;
  // How full the bar is, 0 to 100.
  percent: number;
}

// What an envelope bill's spending is measured against in the month: the
// month's own amount as the checklist gives it (a scheduled change or a
// one-month amount included), not the bill's usual amount.
function envelopeBudget(bill: Pick<ChecklistBill, 'budget_amount' | 'default_amount'>): number {
  return bill.budget_amount ?? bill.default_amount ?? 0;
}

// The envelope's figures as the month's checklist answers them: the back end
// alone works out what is spent and what remains; the bar is the share spent.
export function envelopeTotals(
  bill: Pick<ChecklistBill, 'budget_amount' | 'default_amount' | 'spent_amount' | 'remaining_amount'>,
): EnvelopeTotals {
  const budget = envelopeBudget(bill);
  const spent = bill.spent_amount ?? 0;
  return {
    budget,
    spent,
    remaining: bill.remaining_amount ?? 0,
    percent: budget > 0 ? Math.min(100, (spent / budget) * 100) : 0,
  };
}

// The checklist row's "remaining of" line, in the current month only and for
// a budget above 0: the back end's remaining and the month's budget.
export function envelopeRowFigures(
  bill: Pick<ChecklistBill, 'is_envelope' | 'budget_amount' | 'default_amount' | 'remaining_amount' | 'spent_amount'>,
  current: boolean,
): { remaining: number; budget: number } | null {
  const { budget, remaining } = envelopeTotals(bill);
  if (!bill.is_envelope || !current || !(budget > 0)) return null;
  return { remaining, budget };
}

// Why a spending entry cannot be added: its amount must be above 0.
export function spendingReason(amountText: string): string | null {
  return readAmount(amountText, { sign: 'positive' }).reason;
}

// The body of a new spending entry, or null when the amount is not above 0
// (nothing is added then).
export function spendingBody(monthKey: string, amountText: string, note: string): Body<'create_spending'> | null {
  const amount = readAmount(amountText, { sign: 'positive' }).value;
  if (amount === null) return null;
  return { month: monthKey, amount, label: isBlankText(note) ? null : note.trim() };
}

// ---- One-time items and transfers ----

export interface OneTimeForm {
  label: string;
  amount: string;
  // "YYYY-MM" or empty.
  month: string;
}

// An empty month picker sends no month, which leaves the stored month as it
// is (the back end takes no null month).
export function oneTimeEditBody(form: OneTimeForm): { label: string; amount: number; planned_month?: string } {
  const month = fromMonthInput(form.month);
  const { label, amount } = itemFields(form.label, form.amount, month ?? '');
  return month === null ? { label, amount } : { label, amount, planned_month: month };
}

// Why a one-time item's editor cannot save yet.
export function oneTimeEditReasons(form: OneTimeForm) {
  return { label: readLabel(form.label).reason, amount: readAmount(form.amount).reason };
}

// An edit sends what changed; an untouched save sends nothing.
export function oneTimeEditPatch(form: OneTimeForm, initial: OneTimeForm) {
  return patchOf(oneTimeEditBody(form), oneTimeEditBody(initial));
}

export interface TransferForm extends OneTimeForm {
  // Account ids as the selects hold them: texts, empty for none.
  from: string;
  to: string;
}

// Why a transfer cannot be saved yet: an amount of 0 or more, two different
// accounts, and a label when editing one. A transfer with one side empty
// would take its amount out of one account and credit none.
export function transferReasons(form: TransferForm, adding: boolean) {
  return {
    label: adding ? null : readLabel(form.label).reason,
    amount: readAmount(form.amount).reason,
    accounts: transferAccountsReason(form.from, form.to, true),
  };
}

export const canAddTransfer = (form: TransferForm) => Object.values(transferReasons(form, true)).every((r) => r === null);

export function transferAddBody(form: TransferForm, monthKey: string) {
  return {
    ...itemFields(isBlankText(form.label) ? 'Transfer' : form.label, form.amount, monthKey),
    ...transferAccounts(form.from, form.to),
  };
}

export function transferEditBody(form: TransferForm) {
  return { ...oneTimeEditBody(form), ...transferAccounts(form.from, form.to) };
}

// An edit sends what changed, an emptied account as null.
export function transferEditPatch(form: TransferForm, initial: TransferForm) {
  return patchOf(transferEditBody(form), transferEditBody(initial));
}


