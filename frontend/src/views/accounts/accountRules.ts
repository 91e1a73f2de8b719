// The rules of the Accounts view, apart from React: the type and payment-mode
// words, how a stored account becomes the form's texts and how those texts
// become the body of a create or an update, rates as percentages, the
// balance as the table shows it, and the defaults of a new card's set-up.
import type { Body } from '../../api';
import { cardPaymentTypes, type Account, type AccountType, type CardPaymentType, type Id, type LinePaymentType } from '../../answers';
import { isDebtType, owedOf } from '../../cards/debt';
import { paymentModeLabels } from '../../format/labels';
import { formatMoney, parseIntOrNull, toCents } from '../../format/money';
import { isBlankText, optionalText, patchOf, readAmount, readLabel, readOptionalText, readPercent } from '../../format/inputRules';
import { ratePercentText } from '../../format/rates';
import { accountOptions, type SelectOption } from '../../widgets/form';

export const accountTypeOptions: readonly { value: AccountType; label: string }[] = [
  { value: 'checking', label: 'Checking' },
  { value: 'savings', label: 'Savings' },
  { value: 'credit_card', label: 'Credit card' },
  { value: 'other', label: 'Other asset (property, collectibles, etc.)' },
  { value: 'investment', label: 'Investment (IRA, brokerage, 401k, etc.)' },
  { value: 'line_of_credit', label: 'Line of credit / HELOC' },
];

export const accountTypeLabels: Record<AccountType, string> = {
  checking: 'Checking',
  savings: 'Savings',
  credit_card: 'Credit card',
  other: 'Other asset',
  investment: 'Investment',
  line_of_credit: 'Line of credit',
};

export function accountTypeLabel(type: string): string {
  return Object.hasOwn(accountTypeLabels, type) ? accountTypeLabels[type as AccountType] : type.replace(/_/g, ' ');
}

const cardModes = paymentModeLabels.credit_card;
const lineModes = paymentModeLabels.line_of_credit;

export const cardPaymentModeOptions: readonly { value: CardPaymentType; label: string }[] = cardPaymentTypes.map(
  (mode) => ({ value: mode, label: cardModes[mode].option }),
);

// A line of credit's "Auto-generate interest bill": yes is interest only; no
// stores no payment type, the bill being the person's own.
export const linePaymentOptions: readonly SelectOption[] = [
  { value: 'interest_only', label: lineModes.interest_only.option },
  { value: '', label: lineModes.fixed.option },
];

// The badge beside a card or a line of credit in the list: its payment mode,
// a fixed card's amount with it; none for a mode without one or a stored
// text that is no mode.
export function paymentModeBadge(
  account: Pick<Account, 'type' | 'cc_payment_type' | 'cc_fixed_amount' | 'loc_payment_type'>,
): { mode: CardPaymentType | LinePaymentType; text: string } | null {
  if (account.type === 'credit_card') {
    const mode = account.cc_payment_type;
    if (!Object.hasOwn(cardModes, mode)) return null;
    const { badge } = cardModes[mode];
    const amount = mode === 'fixed' && account.cc_fixed_amount !== null ? ` ${formatMoney(account.cc_fixed_amount)}` : '';
    return { mode, text: badge + amount };
  }
  const mode = account.loc_payment_type;
  if (account.type !== 'line_of_credit' || mode === null || !Object.hasOwn(lineModes, mode)) return null;
  const { badge } = lineModes[mode];
  return badge === null ? null : { mode, text: badge };
}

// Only these can pay bills by default, or pay a card.
export function canBeDefault(type: string): boolean {
  return type === 'checking' || type === 'savings';
}

// The accounts a card or credit line can be paid from, leaving out the
// account itself.
export function payingAccountOptions(accounts: readonly Account[], excludeId?: Id | null): SelectOption[] {
  return accountOptions(accounts.filter((a) => canBeDefault(a.type) && a.id !== excludeId));
}

// A stored rate is a fraction, whatever its size (1.5 is 150 %); the form
// shows it as a percentage, exactly.
export function rateToPercentText(rate: number | null | undefined): string {
  return ratePercentText(rate);
}

const amountText = (v: number | null | undefined) => (v === null || v === undefined ? '' : String(v));
const moneyOrNull = (text: string) => readAmount(text, { optional: true }).value;
// A balance is signed (an overdrawn account, a card in credit) and never
// taken from an empty field.
const balanceOf = (text: string) => readAmount(text, { sign: 'any' }).value ?? 0;

// The form's fields, as texts while editing.
export interface AccountFormState {
  name: string;
  type: AccountType;
  current_balance: string;
  credit_limit: string;
  notes: string;
  cc_monthly_payment: string;
  cc_closing_day: string;
  cc_payment_day: string;
  cc_payment_account_id: string;
  cc_payment_type: CardPaymentType;
  cc_fixed_amount: string;
  // 'interest_only', or empty for "No"; another stored text is kept as it is.
  loc_payment_type: string;
  interest_rate: string; // a percentage
  set_as_default: boolean;
}

export function newAccountForm(hasDefault: boolean): AccountFormState {
  return {
    name: '', type: 'checking', current_balance: '', credit_limit: '', notes: '', cc_monthly_payment: '',
    cc_closing_day: '', cc_payment_day: '', cc_payment_account_id: '', cc_payment_type: 'full', cc_fixed_amount: '',
    loc_payment_type: 'interest_only', interest_rate: '', set_as_default: !hasDefault,
  };
}

// The balance starts from the stored value: signed for an account that
// holds money (an overdrawn checking account stays negative), and what is
// owed for a card or credit line (a stored negative is owed too, as the
// forecast reads it).
export function accountFormFrom(account: Account, defaultAccountId: Id | null | undefined): AccountFormState {
  return {
    name: account.name,
    type: account.type,
    current_balance: amountText(isDebtType(account.type) ? owedOf(account) : account.current_balance),
    credit_limit: amountText(account.credit_limit),
    notes: account.notes ?? '',
    cc_monthly_payment: amountText(account.cc_monthly_payment),
    cc_closing_day: amountText(account.cc_closing_day),
    cc_payment_day: amountText(account.cc_payment_day),
    cc_payment_account_id: amountText(account.cc_payment_account_id),
    cc_payment_type: account.cc_payment_type ?? 'full',
    cc_fixed_amount: amountText(account.cc_fixed_amount),
    loc_payment_type: account.loc_payment_type ?? '',
    interest_rate: rateToPercentText(account.interest_rate),
    set_as_default: account.id === defaultAccountId,
  };
}

export type NewAccountBody = Body<'create_account'>;
export type AccountPatch = Body<'update_account'>;

// Why the form cannot be saved yet, field by field (null where a field passes).
export interface AccountReasons {
  name: string | null;
  current_balance: string | null;
  credit_limit: string | null;
  interest_rate: string | null;
  notes: string | null;
}

// A new account left without a balance starts at 0 (the field shows 0.00);
// an edit never turns an emptied balance into 0.
export function accountReasons(form: AccountFormState, editing: boolean): AccountReasons {
  const card = form.type === 'credit_card';
  const line = form.type === 'line_of_credit';
  return {
    name: readLabel(form.name, 'name').reason,
    current_balance: card || line
      ? owedReason(form.current_balance, !editing)
      : readAmount(form.current_balance, { sign: 'any', optional: !editing }).reason,
    credit_limit: card || line ? readAmount(form.credit_limit, { optional: true }).reason : null,
    interest_rate: readPercent(form.interest_rate).reason,
    notes: readOptionalText(form.notes, 'notes').reason,
  };
}

// A card's or credit line's balance is what it owes, never below 0: a minus
// typed for a credit would be counted as debt, so it is refused with the way
// to enter a card in credit.
export const owedBalanceHint = 'What you owe today — enter 0 if nothing is owed or the account is in credit';
export function owedReason(text: string, optional: boolean): string | null {
  const read = readAmount(text, { sign: 'any', optional });
  if (read.reason !== null) return read.reason;
  return (read.value ?? 0) < 0 ? 'Enter what you owe without a minus sign; for an account in credit enter 0' : null;
}

export const accountBlocked = (reasons: AccountReasons) => Object.values(reasons).some((r) => r !== null);

// The body of a new credit card from the wizard: the rate only for the
// modes that accrue interest in the projection.
export function newCardBody(form: AccountFormState, mode: CardPaymentType): NewAccountBody {
  return {
    name: form.name,
    type: 'credit_card',
    current_balance: balanceOf(form.current_balance),
    cc_payment_account_id: parseIntOrNull(form.cc_payment_account_id),
    interest_rate: mode === 'fixed' || mode === 'minimum' ? readPercent(form.interest_rate).value : null,
    cc_payment_type: mode,
    credit_limit: null,
    notes: null,
    cc_monthly_payment: null,
    cc_closing_day: null,
    cc_payment_day: null,
    cc_fixed_amount: null,
  };
}

// The body of every other account, new or edited: whole, it is a create's;
// what differs from the untouched form is an update's.
export function accountBody(form: AccountFormState): NewAccountBody & AccountPatch {
  const card = form.type === 'credit_card';
  const line = form.type === 'line_of_credit';
  return {
    name: form.name,
    type: form.type,
    current_balance: balanceOf(form.current_balance),
    credit_limit: moneyOrNull(form.credit_limit),
    interest_rate: readPercent(form.interest_rate).value,
    cc_monthly_payment: card ? moneyOrNull(form.cc_monthly_payment) : null,
    notes: optionalText(form.notes),
    cc_closing_day: card ? parseIntOrNull(form.cc_closing_day) : null,
    cc_payment_day: card ? parseIntOrNull(form.cc_payment_day) : null,
    cc_payment_account_id: card || line ? parseIntOrNull(form.cc_payment_account_id) : null,
    cc_payment_type: card ? form.cc_payment_type : 'full',
    cc_fixed_amount: null,
    loc_payment_type: line && !isBlankText(form.loc_payment_type) ? form.loc_payment_type : null,
  };
}

// An update sends what the user changed and nothing else: an untouched
// balance is left out (so a balance recorded meanwhile is not overwritten),
// an untouched rate is not sent back rounded, a card's fixed payment (not a
// field of this form) is never sent, and an emptied field goes as null.
export function accountUpdateBody(form: AccountFormState, initial: AccountFormState): AccountPatch {
  const patch = patchOf(accountBody(form), accountBody(initial));
  delete patch.cc_fixed_amount;
  return patch;
}

// Whether the saved account is to become the default for bill pay.
export function wantsDefault(form: AccountFormState): boolean {
  return canBeDefault(form.type) && form.set_as_default;
}

// The default-account change after an edit: this account, null, or nothing.
export function defaultAfterEdit(accountId: Id, wasDefault: boolean, isToBe: boolean): Id | null | undefined {
  if (isToBe && !wasDefault) return accountId;
  if (!isToBe && wasDefault) return null;
  return undefined;
}

// The table's balance: the amount without sign, a minus in the negative
// style where money is owed or missing. A card or credit line owes its
// stored balance's size, as the forecast counts it (a stored negative too);
// any other account is short when below zero.
export function balanceDisplay(account: Pick<Account, 'type' | 'current_balance'>): { amount: number; negative: boolean } {
  const b = account.current_balance ?? 0;
  const amount = Math.abs(b);
  // Signs follow whole cents: an account at zero never reads "−$0.00".
  if (isDebtType(account.type)) return { amount, negative: toCents(owedOf(account)) > 0 };
  return { amount, negative: toCents(b) < 0 };
}

// The payment a new fixed-payment card proposes: 2 % of its balance as
// whole dollars (halves up), at least 25.
export function paymentBillDefault(balance: number): number {
  return Math.max(25, Math.round((balance || 0) * 0.02));
}

// Where a new card's payment comes from unless the user picks another.
export function firstCheckingId(accounts: readonly Account[]): Id | null {
  return accounts.find((a) => a.type === 'checking')?.id ?? null;
}

// What follows the creation of an account, from the account as answered.
export type AfterCreate = 'paymentBill' | 'statement' | 'close';

export function afterCreate(account: Pick<Account, 'type' | 'cc_payment_type' | 'current_balance'>): AfterCreate {
  if (account.type !== 'credit_card') return 'close';
  if (account.cc_payment_type === 'fixed') return 'paymentBill';
  if (account.cc_payment_type === 'full' && account.current_balance !== 0) return 'statement';
  return 'close';
}

// A balance update: a card's posted balance and its pending charges (only
// once revealed), any other account's current balance.
export type BalanceUpdateBody =
  | { current_balance: number }
  | { posted_balance: number; pending_amount: number };

export interface BalanceReasons {
  amount: string | null;
  pending: string | null;
}

// The balance is required and signed; pending charges, once revealed, are
// an amount of 0 or more (blank is none).
export function balanceReasons(amount: string, pending: string, pendingShown: boolean): BalanceReasons {
  return {
    amount: readAmount(amount, { sign: 'any' }).reason,
    pending: pendingShown ? readAmount(pending, { optional: true }).reason : null,
  };
}

export function balanceUpdateBody(isCard: boolean, amount: string, pending: string, pendingShown: boolean): BalanceUpdateBody {
  const balance = balanceOf(amount);
  if (!isCard) return { current_balance: balance };
  return {
    posted_balance: balance,
    pending_amount: pendingShown ? readAmount(pending, { optional: true }).value ?? 0 : 0,
  };
}

// The account a new card's payment bill is paid from: the one chosen in the
// card's wizard, else the first checking account.
export function paymentBillPayFrom(card: Pick<Account, 'cc_payment_account_id'>, accounts: readonly Account[]): Id | null {
  const chosen = card.cc_payment_account_id;
  if (chosen !== null && chosen !== undefined && accounts.some((a) => a.id === chosen && canBeDefault(a.type))) return chosen;
  return firstCheckingId(accounts);
}
