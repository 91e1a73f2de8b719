// The sandbox forms' state and the bodies they send, apart from React. Form
// values are texts ("YYYY-MM" months, numbers as typed) until they are sent.
import type { Account, SandboxBill, SandboxStream } from '../../answers';
import { parseIntOrNull } from '../../format/money';
import { fromMonthInput, requiredMonthInput, toMonthInput } from '../../format/months';
import { frequencyLabels } from '../../format/labels';
import { accountOptions } from '../../widgets/form';
import { ratePercentText } from '../../format/rates';
import { monthOrderReason, optionalText, readAmount, readLabel, readOptionalText, readPercent } from '../../format/inputRules';

export const sandboxFrequencies = ['monthly', 'annual', 'weekly', 'biweekly'] as const;

// A sandbox's income takes all four; a sandbox's expense is a bill, and
// bills are never weekly or twice a month (the back end refuses both). The
// forms offer these; a live bill's whole set is answers.ts's billFrequencies.
const sandboxStreamFrequencies = sandboxFrequencies;
const sandboxBillFrequencies = ['monthly', 'annual'] as const;

const optionsOf = (values: readonly string[]) => values.map((value) => ({ value, label: frequencyLabels[value] ?? value }));

export const frequencyOptions = optionsOf(sandboxFrequencies);

// The frequencies a form offers: its kind's, and a stored one outside them
// kept so an edit does not change it unasked.
export function frequencyChoices(kind: 'stream' | 'bill', current: string) {
  const values: readonly string[] = kind === 'stream' ? sandboxStreamFrequencies : sandboxBillFrequencies;
  return optionsOf(values.includes(current) || current === '' ? values : [...values, current]);
}

// "Default account" first, then every account that is not a credit card.
export function itemAccountOptions(accounts: readonly Account[]) {
  return accountOptions(accounts.filter((a) => a.type !== 'credit_card'));
}

export interface ItemFormState {
  label: string;
  amount: string;
  frequency: string;
  start: string;
  end: string;
  account: string;
  // The yearly raise in percent (income) or the category (expenses).
  extra: string;
}

const idText = (id: number | null) => (id === null ? '' : String(id));

const emptyItemForm: ItemFormState = { label: '', amount: '', frequency: 'monthly', start: '', end: '', account: '', extra: '' };

// The fields both kinds read alike from a stored item.
function itemFormState(
  item: Pick<SandboxStream | SandboxBill, 'label' | 'frequency' | 'start_month' | 'end_month'>,
  amount: number, account: number | null, extra: string,
): ItemFormState {
  return {
    label: item.label,
    amount: String(amount),
    frequency: item.frequency,
    start: toMonthInput(item.start_month),
    end: toMonthInput(item.end_month),
    account: idText(account),
    extra,
  };
}

export function streamFormState(item: SandboxStream | null): ItemFormState {
  if (!item) return emptyItemForm;
  const cola = ratePercentText(item.escalation_rate);
  return itemFormState(item, item.amount, item.deposit_account_id, cola);
}

export function billFormState(item: SandboxBill | null): ItemFormState {
  if (!item) return emptyItemForm;
  return itemFormState(item, item.default_amount, item.pay_from_account_id, item.category ?? '');
}

// The advanced options start open when any of them holds a value.
export function advancedInUse(state: ItemFormState): boolean {
  return state.end !== '' || state.account !== '' || state.extra !== '';
}

// Why an item form cannot be saved yet, field by field; the extra field is
// a rate for income, a free text for expenses.
export interface ItemReasons {
  label: string | null;
  amount: string | null;
  start: string | null;
  end: string | null;
  extra: string | null;
}

const chooseStartMonth = 'Choose a start month';

export function itemReasons(state: ItemFormState, kind: 'stream' | 'bill'): ItemReasons {
  return {
    label: readLabel(state.label).reason,
    amount: readAmount(state.amount).reason,
    start: state.start === '' ? chooseStartMonth : null,
    end: monthOrderReason(state.start, state.end),
    extra: kind === 'stream' ? readPercent(state.extra).reason : readOptionalText(state.extra, 'category').reason,
  };
}

export const itemBlocked = (reasons: ItemReasons) => Object.values(reasons).some((r) => r !== null);

// What both kinds send alike. An update keeps what its body leaves out, so
// every field of the form goes, an emptied optional one as null: the stored
// item is then the one the form shows.
function itemBody(state: ItemFormState) {
  return {
    label: state.label,
    amount: readAmount(state.amount).value ?? 0,
    frequency: state.frequency,
    start_month: requiredMonthInput(state.start, chooseStartMonth),
    end_month: fromMonthInput(state.end),
  };
}

export function streamBody(state: ItemFormState) {
  return {
    ...itemBody(state),
    deposit_account_id: parseIntOrNull(state.account),
    escalation_rate: readPercent(state.extra).value,
  };
}

export function billBody(state: ItemFormState) {
  return {
    ...itemBody(state),
    pay_from_account_id: parseIntOrNull(state.account),
    category: optionalText(state.extra),
  };
}
