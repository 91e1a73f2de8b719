// The rules of the Bills view, apart from React: which bills are listed and
// in what order, the sort kept in local storage, the words of the amount
// badges and of scheduled changes, the bill form's texts and body, and what
// saving a seasonal month does.
import type { Body } from '../../api';
import { billFrequencies, type Account, type Bill, type BillFrequency, type Id, type Projection, type ScheduleEntry } from '../../answers';
import { isMonthOverride } from '../../cards/schedule';
import { billSourceAccount, isAccountRefSet } from '../../fallback';
import { parseIntOrNull, formatMoney } from '../../format/money';
import { frequencyLabels } from '../../format/labels';
import { formatMonthLong, fromMonthInput, requiredMonthInput, toMonthInput } from '../../format/months';
import { ratePercentShown, ratePercentText } from '../../format/rates';
import {
  monthOrderReason, numberBound, optionalText, patchOf, readOptionalText, readAmount, readDate, readLabel, readPercent, readWhole,
} from '../../format/inputRules';
import { compareLabels, readSortState, sortInDirection, type SortState as ListSort } from '../../lists/sortState';

// A loan runs for at least a month.
const LOAN_TERM_MIN = numberBound('loan_term_months').low;

export const billFrequencyOptions: readonly { value: BillFrequency; label: string }[] =
  billFrequencies.map((value) => ({ value, label: frequencyLabels[value] }));

// Bills the system generates for cards are not the user's to edit here.
export function listedBills(bills: readonly Bill[]): Bill[] {
  return bills.filter((b) => !b.is_auto_generated);
}

export type SortKey = 'label' | 'default_amount';
export type SortState = ListSort<SortKey>;

export const BILLS_SORT_KEY = 'bills_sort';
export const defaultSort: SortState = { key: 'label', dir: 'asc' };

// The stored sort, or the default when it is missing or not a sort.
export function readSort(text: string | null): SortState {
  return readSortState(text, ['label', 'default_amount'], defaultSort);
}

export function sortMark(state: SortState, key: SortKey): string {
  if (state.key !== key) return '↕';
  return state.dir === 'asc' ? '↑' : '↓';
}

// By label, lower-cased and compared as texts; by amount, the default amount
// (not the computed one shown); ties keep the list order.
export function sortBills(bills: readonly Bill[], state: SortState): Bill[] {
  const compare =
    state.key === 'label'
      ? (a: Bill, b: Bill) => compareLabels(a.label, b.label)
      : (a: Bill, b: Bill) => (Number(a.default_amount) || 0) - (Number(b.default_amount) || 0);
  return sortInDirection(bills, compare, state.dir);
}

// A bill whose payment the forecast works out each month from the account it
// pays (a card paid in full or at its minimum, a line of credit paid interest
// only): its stored amount is no payment at all. The list shows this month's
// payment as the forecast makes it, and which account it follows; before a
// forecast is held, the back end's figure from that account's balance today.
export interface ComputedPayment {
  amount: number | null;
  follows: string;
}

export function computedPayment(
  bill: Pick<Bill, 'id' | 'computed_payment' | 'pay_to_account_id'>,
  accounts: readonly Pick<Account, 'id' | 'name'>[],
  projection: Pick<Projection, 'months'> | null,
  monthKey: string,
): ComputedPayment | null {
  if (bill.computed_payment === undefined) return null;
  const follows = accounts.find((a) => a.id === bill.pay_to_account_id)?.name ?? 'its account';
  const month = projection?.months[monthKey];
  // The forecast's month lists only the bills it charged: none is $0.
  const amount = month ? month.bills_applied[String(bill.id)] ?? 0 : bill.computed_payment;
  return { amount, follows };
}

// "+3.0%/yr" for a bill whose amount rises every year.
export function escalationBadge(rate: number | null | undefined): string | null {
  if (rate === null || rate === undefined || !(rate > 0)) return null;
  return `+${ratePercentShown(rate)}%/yr`;
}

export function scheduleMonthText(entry: Pick<ScheduleEntry, 'effective_month' | 'one_month'>): string {
  const month = formatMonthLong(entry.effective_month);
  return isMonthOverride(entry) ? `${month} only` : `Starting ${month}`;
}

export function scheduleAmountText(entry: Pick<ScheduleEntry, 'amount' | 'is_terminator'>): string {
  return entry.is_terminator ? 'resumes normal amount' : formatMoney(entry.amount);
}

// The bill form's fields, as texts while editing; months as "YYYY-MM", rates
// as percentages.
export interface BillFormState {
  label: string;
  category: string;
  default_amount: string;
  frequency: string;
  start_month: string;
  end_month: string;
  is_seasonal: 0 | 1;
  is_envelope: 0 | 1;
  pay_from_account_id: string;
  pay_to_account_id: string;
  escalation_rate: string;
  loan_is_amortized: 0 | 1;
  loan_original_principal: string;
  loan_annual_rate: string;
  loan_term_months: string;
  loan_origination_date: string;
  notes: string;
}

export function newBillForm(currentMonthInput: string): BillFormState {
  return {
    label: '', category: '', default_amount: '', frequency: 'monthly', start_month: currentMonthInput, end_month: '',
    is_seasonal: 0, is_envelope: 0, pay_from_account_id: '', pay_to_account_id: '', escalation_rate: '',
    loan_is_amortized: 0, loan_original_principal: '', loan_annual_rate: '', loan_term_months: '',
    loan_origination_date: '', notes: '',
  };
}

const text = (v: number | string | null | undefined) => (v === null || v === undefined ? '' : String(v));
const flag = (v: number | null | undefined): 0 | 1 => (v ? 1 : 0);

export function billFormFrom(bill: Bill): BillFormState {
  return {
    label: bill.label,
    category: bill.category ?? '',
    default_amount: text(bill.default_amount),
    frequency: bill.frequency,
    start_month: toMonthInput(bill.start_month),
    end_month: toMonthInput(bill.end_month),
    is_seasonal: flag(bill.is_seasonal),
    is_envelope: flag(bill.is_envelope),
    pay_from_account_id: text(bill.pay_from_account_id),
    pay_to_account_id: text(bill.pay_to_account_id),
    escalation_rate: ratePercentText(bill.escalation_rate),
    loan_is_amortized: flag(bill.loan_is_amortized),
    loan_original_principal: text(bill.loan_original_principal),
    loan_annual_rate: ratePercentText(bill.loan_annual_rate),
    loan_term_months: text(bill.loan_term_months),
    loan_origination_date: bill.loan_origination_date ?? '',
    notes: bill.notes ?? '',
  };
}

// Advanced options start open when anything inside them is set.
export function advancedOpenAtFirst(form: BillFormState): boolean {
  return (
    form.escalation_rate.trim() !== '' || form.loan_is_amortized === 1 || form.loan_original_principal.trim() !== '' ||
    form.end_month !== ''
  );
}

const filled = (s: string) => s.trim() !== '';

// Why the bill form cannot be saved yet, field by field.
export interface BillReasons {
  label: string | null;
  category: string | null;
  notes: string | null;
  default_amount: string | null;
  start_month: string | null;
  end_month: string | null;
  escalation_rate: string | null;
  loan_original_principal: string | null;
  loan_annual_rate: string | null;
  loan_term_months: string | null;
  loan_origination_date: string | null;
}

const chooseStartMonth = 'Choose a start month';

export function billReasons(form: BillFormState): BillReasons {
  const loan = form.loan_is_amortized === 1;
  return {
    label: readLabel(form.label).reason,
    category: readOptionalText(form.category, 'category').reason,
    notes: readOptionalText(form.notes, 'notes').reason,
    default_amount: readAmount(form.default_amount).reason,
    start_month: form.start_month === '' ? chooseStartMonth : null,
    end_month: monthOrderReason(form.start_month, form.end_month),
    escalation_rate: readPercent(form.escalation_rate).reason,
    loan_original_principal: loan ? readAmount(form.loan_original_principal, { optional: true }).reason : null,
    loan_annual_rate: loan ? readPercent(form.loan_annual_rate).reason : null,
    loan_term_months: loan ? readWhole(form.loan_term_months, { optional: true, min: LOAN_TERM_MIN, noun: 'number of months' }).reason : null,
    loan_origination_date: loan && filled(form.loan_origination_date) ? readDate(form.loan_origination_date).reason : null,
  };
}

export const billBlocked = (reasons: BillReasons) => Object.values(reasons).some((r) => r !== null);

export type NewBillBody = Body<'create_bill'>;
export type BillPatch = Body<'update_bill'>;

// Every field of the form, an empty optional one as null.
export function billBody(form: BillFormState): NewBillBody & BillPatch {
  const loan = form.loan_is_amortized === 1;
  return {
    label: form.label,
    category: optionalText(form.category),
    default_amount: readAmount(form.default_amount).value ?? 0,
    frequency: form.frequency,
    start_month: requiredMonthInput(form.start_month, chooseStartMonth),
    end_month: fromMonthInput(form.end_month),
    is_seasonal: form.is_seasonal,
    pay_from_account_id: parseIntOrNull(form.pay_from_account_id),
    pay_to_account_id: parseIntOrNull(form.pay_to_account_id),
    is_envelope: form.is_envelope,
    escalation_rate: readPercent(form.escalation_rate).value,
    loan_is_amortized: form.loan_is_amortized,
    loan_original_principal: loan ? readAmount(form.loan_original_principal, { optional: true }).value : null,
    loan_annual_rate: loan ? readPercent(form.loan_annual_rate).value : null,
    loan_term_months: loan ? readWhole(form.loan_term_months, { optional: true, min: LOAN_TERM_MIN }).value : null,
    loan_origination_date: loan && filled(form.loan_origination_date) ? form.loan_origination_date.trim() : null,
    notes: optionalText(form.notes),
  };
}

// An edit sends what changed from the bill as the form first showed it, an
// emptied field as null; an untouched save sends nothing.
export function billUpdateBody(form: BillFormState, initial: BillFormState): BillPatch {
  return patchOf(billBody(form), billBody(initial));
}

// Saving one month of the seasonal grid: an emptied field removes the
// month's override (back to the default amount), or does nothing when the
// month has none; any amount, 0 included, is stored; anything else ("-",
// ".", "abc") is refused with its reason.
export type SeasonalSave =
  | { kind: 'remove' } | { kind: 'none' } | { kind: 'upsert'; amount: number } | { kind: 'refused'; reason: string };

export function seasonalSave(fieldText: string, hasOverride: boolean): SeasonalSave {
  if (fieldText.trim() === '') return hasOverride ? { kind: 'remove' } : { kind: 'none' };
  const read = readAmount(fieldText);
  return read.reason === null ? { kind: 'upsert', amount: read.value ?? 0 } : { kind: 'refused', reason: read.reason };
}

// What the form says under "Pay from account" when the chosen account is not
// the one the forecast takes the money from, or takes it in a way a person
// may not expect: a card never pays a bill (the fallback account pays it
// instead), and a line of credit pays by drawing on it. `fallback` is the
// forecast's fallback account, undefined while no forecast is held (nothing
// is said then of the account it would name).
export function payFromNote(
  payFrom: string, accounts: readonly Account[], defaultAccountId: number | null, fallback: Id | null | undefined,
): string | null {
  if (payFrom === '') {
    if (fallback === undefined) return null;
    // "Default account": say which account that is, as for any other choice.
    const payer = accounts.find((a) => a.id === fallback);
    if (!payer) return 'No account pays this bill in the forecast until you add one.';
    if (payer.id === defaultAccountId) return `The default account, ${payer.name}, pays this bill.`;
    return isAccountRefSet(defaultAccountId)
      ? `The default account is not active: ${payer.name} pays this bill in the forecast.`
      : `No default account is set: ${payer.name} pays this bill in the forecast.`;
  }
  const chosen = accounts.find((a) => String(a.id) === payFrom);
  if (!chosen) return null;
  if (chosen.type === 'line_of_credit') {
    return `The forecast draws each payment on ${chosen.name}: what you owe on it grows by the amount.`;
  }
  if (fallback === undefined) return null;
  const source = billSourceAccount(chosen.id, accounts, fallback);
  if (source === chosen.id) return null;
  const payer = accounts.find((a) => a.id === source);
  return payer
    ? `A card never pays a bill in the forecast: ${payer.name} pays this one instead.`
    : 'A card never pays a bill in the forecast, and no other account can pay this one.';
}

// An account's payment bill (the back end's mark) keeps its account in step:
// its new amount is a fixed card's (or credit line's) fixed payment and its
// new paying account
// the account's; the account it pays is the account's own and is not
// changed here (the back end refuses it). None for any other bill.
export interface PaymentBillManager {
  account: Account;
  // A new amount is the account's fixed payment too.
  fixedPayment: boolean;
}

export function paymentBillManager(bill: Bill | null | undefined, accounts: readonly Account[]): PaymentBillManager | null {
  if (!bill || bill.is_payment_bill !== true) return null;
  const account = accounts.find((a) => a.id === bill.pay_to_account_id);
  if (!account) return null;
  const fixedPayment = account.type === 'credit_card'
    ? account.cc_payment_type === 'fixed'
    : account.type === 'line_of_credit' && account.loc_payment_type !== 'interest_only';
  return { account, fixedPayment };
}
