// The sandbox forms' state and the bodies they send, apart from React. Form
// values are texts ("YYYY-MM" months, numbers as typed) until they are sent.
import type { Account, SandboxBill, SandboxStream } from '../../answers';
import { parseIntOrNull, parseMoney } from '../../format/money';
import { fromMonthInput, toMonthInput } from '../../format/months';
import { frequencyLabels } from '../../format/labels';
import { colaPercent } from './harvest';

export const sandboxFrequencies = ['monthly', 'annual', 'weekly', 'biweekly'] as const;

export const frequencyOptions = sandboxFrequencies.map((value) => ({ value, label: frequencyLabels[value] }));

// "Default account" first, then every account that is not a credit card.
export function accountOptions(accounts: readonly Account[]) {
  return accounts.filter((a) => a.type !== 'credit_card').map((a) => ({ value: a.id, label: a.name }));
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

export function streamFormState(item: SandboxStream | null): ItemFormState {
  if (!item) return { label: '', amount: '', frequency: 'monthly', start: '', end: '', account: '', extra: '' };
  return {
    label: item.label,
    amount: String(item.amount),
    frequency: item.frequency,
    start: toMonthInput(item.start_month),
    end: toMonthInput(item.end_month),
    account: idText(item.deposit_account_id),
    extra: item.escalation_rate === null ? '' : String(colaPercent(item.escalation_rate)),
  };
}

export function billFormState(item: SandboxBill | null): ItemFormState {
  if (!item) return { label: '', amount: '', frequency: 'monthly', start: '', end: '', account: '', extra: '' };
  return {
    label: item.label,
    amount: String(item.default_amount),
    frequency: item.frequency,
    start: toMonthInput(item.start_month),
    end: toMonthInput(item.end_month),
    account: idText(item.pay_from_account_id),
    extra: item.category ?? '',
  };
}

// The advanced options start open when any of them holds a value.
export function advancedInUse(state: ItemFormState): boolean {
  return state.end !== '' || state.account !== '' || state.extra !== '';
}

export function streamBody(state: ItemFormState) {
  return {
    label: state.label,
    amount: parseMoney(state.amount),
    frequency: state.frequency,
    start_month: fromMonthInput(state.start),
    end_month: fromMonthInput(state.end),
    deposit_account_id: parseIntOrNull(state.account),
    escalation_rate: state.extra === '' ? null : parseMoney(state.extra) / 100,
  };
}

export function billBody(state: ItemFormState) {
  return {
    label: state.label,
    amount: parseMoney(state.amount),
    frequency: state.frequency,
    start_month: fromMonthInput(state.start),
    end_month: fromMonthInput(state.end),
    pay_from_account_id: parseIntOrNull(state.account),
    category: state.extra === '' ? null : state.extra,
  };
}
