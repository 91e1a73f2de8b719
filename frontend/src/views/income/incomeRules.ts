// The Income view's rules: which scenario is shown, the stream and adjustment
// bodies, and an adjustment typed as an amount or as a percentage raise on
// the amount in force before its month.
import type { Body } from '../../api';
import {
  incomeFrequencies, type IncomeAdjustment, type IncomeFrequency, type IncomeStream, type Scenario,
} from '../../answers';
import { frequencyLabels } from '../../format/labels';
import { formatMoney, parseIntOrNull, roundCents } from '../../format/money';
import { fromMonthInput, requiredMonthInput, toMonthInput } from '../../format/months';
import {
  AMOUNT_LIMIT, AMOUNT_TOO_LARGE, PERCENT_LIMIT, monthOrderReason, optionalText, patchOf, readAmount, readLabel, readNumber, readOptionalText,
} from '../../format/inputRules';

// What the stream form adds to a frequency's words where they leave a doubt:
// how many paychecks a year, and when a yearly stream pays.
const streamFrequencyHints: Partial<Record<IncomeFrequency, string>> = {
  weekly: '52/yr',
  biweekly: '24/yr',
  annual: 'same month each year',
};

export const incomeFrequencyOptions: readonly { value: IncomeFrequency; label: string }[] = incomeFrequencies.map(
  (value) => {
    const hint = streamFrequencyHints[value];
    return { value, label: hint ? `${frequencyLabels[value]} (${hint})` : frequencyLabels[value] };
  },
);

// The baseline scenario, else the first one; null while none is known.
export function shownScenario(scenarios: readonly Scenario[]): Scenario | null {
  return scenarios.find((s) => s.is_baseline !== 0) ?? scenarios[0] ?? null;
}

// The stream form holds texts; months as "YYYY-MM", ids as texts.
export interface StreamForm {
  label: string;
  amount: string;
  frequency: IncomeFrequency;
  start_month: string;
  end_month: string;
  deposit_account_id: string;
}

export function emptyStreamForm(thisMonth: string): StreamForm {
  return { label: '', amount: '', frequency: 'monthly', start_month: thisMonth, end_month: '', deposit_account_id: '' };
}

export function streamFormFrom(stream: IncomeStream): StreamForm {
  return {
    label: stream.label,
    amount: String(stream.amount),
    frequency: stream.frequency,
    start_month: toMonthInput(stream.start_month),
    end_month: toMonthInput(stream.end_month),
    deposit_account_id: stream.deposit_account_id === null ? '' : String(stream.deposit_account_id),
  };
}

export interface StreamReasons {
  label: string | null;
  amount: string | null;
  start_month: string | null;
  end_month: string | null;
}

const chooseStartMonth = 'Choose a start month';

export function streamReasons(form: StreamForm): StreamReasons {
  return {
    label: readLabel(form.label).reason,
    amount: readAmount(form.amount).reason,
    start_month: form.start_month === '' ? chooseStartMonth : null,
    end_month: monthOrderReason(form.start_month, form.end_month),
  };
}

export const streamBlocked = (reasons: StreamReasons) => Object.values(reasons).some((r) => r !== null);

function streamFields(form: StreamForm) {
  return {
    label: form.label,
    amount: readAmount(form.amount).value ?? 0,
    frequency: form.frequency,
    start_month: requiredMonthInput(form.start_month, chooseStartMonth),
    end_month: fromMonthInput(form.end_month),
    deposit_account_id: parseIntOrNull(form.deposit_account_id),
  };
}

export function streamBody(form: StreamForm, scenarioId: number): Body<'create_income_stream'> {
  return { scenario_id: scenarioId, ...streamFields(form) };
}

export const NO_SCENARIO = 'There is no scenario to add this stream to yet.';

// A new stream belongs to the shown scenario: while none is known there is
// nothing to add it to, and the form says so instead of sending.
export function newStreamBody(form: StreamForm, scenarioId: number | null):
  { error: string } | { body: Body<'create_income_stream'> } {
  return scenarioId === null ? { error: NO_SCENARIO } : { body: streamBody(form, scenarioId) };
}

// An edit sends what changed, an emptied field as null; a stream stays in
// its scenario.
export function streamUpdateBody(form: StreamForm, initial: StreamForm): Body<'update_income_stream'> {
  return patchOf(streamFields(form), streamFields(initial));
}

// The amount in force just before `monthInput` ("YYYY-MM"): the last of the
// stream's adjustments that take effect before that month, else the stream's
// own amount (also when no month is chosen). Month keys compare as texts.
export function baseAmountFor(streamAmount: number, adjustments: readonly IncomeAdjustment[], monthInput: string): number {
  const first = fromMonthInput(monthInput);
  if (first === null) return streamAmount;
  const before = adjustments
    .filter((a) => a.effective_month < first)
    .sort((a, b) => (a.effective_month < b.effective_month ? -1 : a.effective_month > b.effective_month ? 1 : 0));
  const last = before[before.length - 1];
  return last?.new_amount ?? streamAmount;
}

export const INVALID_PERCENT = 'Invalid percentage — try something like 2%';
export const INVALID_AMOUNT = 'Enter a dollar amount or a percentage (e.g. 2%)';
export const NEGATIVE_AMOUNT = 'The new amount would be below $0 — enter an amount of 0 or more';
export const HUGE_AMOUNT = AMOUNT_TOO_LARGE;
export const HUGE_RAISE = `Enter a raise no higher than ${PERCENT_LIMIT}%`;

export type AdjustmentAmount =
  | { kind: 'amount'; amount: number }
  | { kind: 'percent'; percent: number; base: number; amount: number }
  | { kind: 'error'; message: string };

// round(base × (1 + p / 100), cents), halves up.
export function percentRaise(base: number, percent: number): number {
  return roundCents(base * (1 + percent / 100));
}

// The "New monthly amount" text: a dollar amount, or a percentage (ending in
// "%") raising `base`.
export function readAdjustmentAmount(text: string, base: number): AdjustmentAmount {
  const read = readAdjustmentText(text, base);
  if (read.kind === 'error') return read;
  if (read.amount < 0) return { kind: 'error', message: NEGATIVE_AMOUNT };
  if (!(Math.abs(read.amount) <= AMOUNT_LIMIT)) return { kind: 'error', message: HUGE_AMOUNT };
  return read;
}

function readAdjustmentText(text: string, base: number): AdjustmentAmount {
  const percentTyped = text.trim().endsWith('%');
  const read = readNumber(text, percentTyped ? INVALID_PERCENT : INVALID_AMOUNT, true);
  if (read.reason !== null) return { kind: 'error', message: read.reason };
  const { value, percent } = read.value;
  if (!percent) return { kind: 'amount', amount: value };
  if (value > PERCENT_LIMIT) return { kind: 'error', message: HUGE_RAISE };
  return { kind: 'percent', percent: value, base, amount: percentRaise(base, value) };
}

// A stream's amount, and so an adjustment's, is what one payment brings: a
// weekly or twice-a-month stream pays it on every paycheck of the month, any
// other stream once in each month it pays. The words say which, so the amount
// typed is the one the forecast uses.
export type PayUnit = 'month' | 'paycheck' | 'payment';

export function payUnitOf(frequency: IncomeFrequency): PayUnit {
  if (frequency === 'weekly' || frequency === 'biweekly') return 'paycheck';
  return frequency === 'monthly' ? 'month' : 'payment';
}

export const adjustmentFieldLabels: Record<PayUnit, string> = {
  month: 'New monthly amount',
  paycheck: 'New amount per paycheck',
  payment: 'New amount per payment',
};

// An amount in words with its unit: "$2,450.00/mo", "$2,450.00/payment", or
// for paychecks, with the month's total beside it when the back end counted
// the month's paychecks (an adjustment's `paychecks`):
// "$2,548.00/paycheck · $5,096.00 that month".
export function payWords(amount: number | null, frequency: IncomeFrequency, paychecks: number | null): string {
  const unit = payUnitOf(frequency);
  if (unit === 'month') return `${formatMoney(amount)}/mo`;
  if (unit === 'payment') return `${formatMoney(amount)}/payment`;
  const each = `${formatMoney(amount)}/paycheck`;
  return paychecks === null || amount === null ? each : `${each} · ${formatMoney(roundCents(amount * paychecks))} that month`;
}

// The line under the field while a valid percentage is typed.
// The month is not saved yet, so no answer has counted its paychecks: a
// paycheck stream's raise is worded per paycheck alone.
export function percentPreview(read: AdjustmentAmount, frequency: IncomeFrequency): string | null {
  if (read.kind !== 'percent') return null;
  return `${read.percent}% of ${formatMoney(read.base)} → ${payWords(read.amount, frequency, null)}`;
}

// An adjustment's label is optional; one longer than the commands store is
// refused beside it.
export const adjustmentLabelReason = (label: string): string | null => readOptionalText(label, 'label').reason;

export interface AdjustmentForm {
  new_amount: string;
  effective_month: string;
  label: string;
  sandbox_session_id: string;
}

export function adjustmentBody(streamId: number, form: AdjustmentForm, amount: number): Body<'create_income_adjustment'> {
  return {
    income_stream_id: streamId,
    new_amount: amount,
    effective_month: requiredMonthInput(form.effective_month, 'Choose a month'),
    label: optionalText(form.label),
    sandbox_session_id: parseIntOrNull(form.sandbox_session_id),
  };
}
