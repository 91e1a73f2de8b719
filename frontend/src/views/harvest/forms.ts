// The sandbox forms' state and the bodies they send, apart from React. Form
// values are texts ("YYYY-MM" months, numbers as typed) until they are sent.
import type { Account, SandboxBill, SandboxStream } from '../../answers';
import { parseIntOrNull, parseMoney } from '../../format/money';
import { fromMonthInput, toMonthInput } from '../../format/months';
import { frequencyLabels } from '../../format/labels';
import { accountOptions } from '../../widgets/form';
import { percentTextToRate, ratePercent } from '../../format/rates';

export const sandboxFrequencies = ['monthly', 'annual', 'weekly', 'biweekly'] as const;

export const frequencyOptions = sandboxFrequencies.map((value) => ({ value, label: frequencyLabels[value] }));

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
  const cola = item.escalation_rate === null ? '' : String(ratePercent(item.escalation_rate));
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

// What both kinds send alike.
function itemBody(state: ItemFormState) {
  return {
    label: state.label,
    amount: parseMoney(state.amount),
    frequency: state.frequency,
    start_month: fromMonthInput(state.start),
    end_month: fromMonthInput(state.end),
  };
}

export function streamBody(state: ItemFormState) {
  return {
    ...itemBody(state),
    deposit_account_id: parseIntOrNull(state.account),
    escalation_rate: percentTextToRate(state.extra),
  };
}

export function billBody(state: ItemFormState) {
  return {
    ...itemBody(state),
    pay_from_account_id: parseIntOrNull(state.account),
    category: state.extra === '' ? null : state.extra,
  };
}
