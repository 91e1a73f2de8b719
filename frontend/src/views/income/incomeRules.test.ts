import { COMMA_REASON, DIGITS_REASON } from '../../format/inputRules';
import { describe, expect, it } from 'vitest';
import type { IncomeAdjustment } from '../../answers';
import { makeScenario, makeStream } from '../../testing/rows';
import {
  HUGE_AMOUNT, HUGE_RAISE, INVALID_AMOUNT, INVALID_PERCENT, NEGATIVE_AMOUNT, streamBlocked, streamReasons, streamUpdateBody, adjustmentBody, baseAmountFor, percentPreview, readAdjustmentAmount, shownScenario,
  adjustmentFieldLabels, adjustmentLabelReason, payUnitOf, payWords,
  streamBody, streamFormFrom, incomeFrequencyOptions, newStreamBody, NO_SCENARIO,
} from './incomeRules';

const adjustment = (id: number, effective_month: string, new_amount: number | null): IncomeAdjustment => ({
  id, income_stream_id: 1, effective_month, new_amount, label: null, sandbox_session_id: null, created_at: '2026-01-01', paychecks: null,
});

// The stream form's words are the shared frequency words with a hint where
// they leave a doubt; the list is every stream frequency in stored order.
it('offers each stream frequency in its words', () => {
  expect(incomeFrequencyOptions.map((o) => [o.value, o.label])).toEqual([
    ['weekly', 'Weekly (52/yr)'],
    ['biweekly', 'Twice a month (24/yr)'],
    ['monthly', 'Monthly'],
    ['bimonthly', 'Every 2 months'],
    ['quarterly', 'Quarterly'],
    ['semiannual', 'Every 6 months'],
    ['annual', 'Annual (same month each year)'],
  ]);
});

describe('shownScenario', () => {
  it('is the baseline, else the first scenario, else none', () => {
    const a = makeScenario({ id: 1, name: 'Alpha' });
    const b = makeScenario({ id: 2, name: 'Beta', is_baseline: 1 });
    expect(shownScenario([a, b])).toBe(b);
    expect(shownScenario([a, makeScenario({ id: 3 })])).toBe(a);
    expect(shownScenario([])).toBeNull();
  });
});

describe('percentage raises over a stream of 4,000 with adjustments to 4,200 from March and 4,400 from July', () => {
  // Listed out of month order: the base is decided by month, not by list order.
  const adjustments = [adjustment(2, '2027-07-01', 4400), adjustment(1, '2027-03-01', 4200)];

  it.each([
    ['2027-06', 4200, 4284],
    ['2027-07', 4200, 4284], // the July adjustment is not before July
    ['2027-08', 4400, 4488],
    ['2027-03', 4000, 4080],
    ['2026-12', 4000, 4080],
    ['', 4000, 4080], // no month chosen: the stream's amount
  ])('2%% effective %s raises %s to %s', (month, base, raised) => {
    expect(baseAmountFor(4000, adjustments, month)).toBe(base);
    expect(readAdjustmentAmount('2%', baseAmountFor(4000, adjustments, month))).toEqual({
      kind: 'percent', percent: 2, base, amount: raised,
    });
  });

  it('shows the raise under the field while a percentage is typed', () => {
    expect(percentPreview(readAdjustmentAmount('2.5%', 4200), 'monthly')).toBe('2.5% of $4,200.00 → $4,305.00/mo');
    expect(percentPreview(readAdjustmentAmount('4850', 4200), 'monthly')).toBeNull();
    expect(percentPreview(readAdjustmentAmount('abc%', 4200), 'monthly')).toBeNull();
  });

  // A paycheck stream's amount is paid on every paycheck: a 4 % raise of a
  // $2,450 twice-a-month salary is $2,548 a paycheck (the month's total waits
  // for the saved adjustment, whose paychecks the back end counts).
  it('words a paycheck stream\'s raise per paycheck', () => {
    expect(percentPreview(readAdjustmentAmount('4%', 2450), 'biweekly')).toBe('4% of $2,450.00 → $2,548.00/paycheck');
  });
});

describe('an adjustment\'s optional label', () => {
  it.each([
    ['', null],
    ['COLA yr 1', null],
    ['l'.repeat(4000), null],
    ['l'.repeat(4001), 'The label can be at most 4,000 characters long'],
  ])('%#', (label, reason) => {
    expect(adjustmentLabelReason(label)).toBe(reason);
  });
});

describe('what one adjustment amount pays', () => {
  it.each([
    // The month's total is the paychecks the back end counted times the amount.
    ['biweekly', 2, 2600, 'paycheck', '$2,600.00/paycheck · $5,200.00 that month'],
    ['weekly', 5, 500, 'paycheck', '$500.00/paycheck · $2,500.00 that month'],
    ['weekly', 4, 120.125, 'paycheck', '$120.13/paycheck · $480.50 that month'],
    ['weekly', null, 500, 'paycheck', '$500.00/paycheck'],
    ['monthly', null, 5200, 'month', '$5,200.00/mo'],
    ['quarterly', null, 310, 'payment', '$310.00/payment'],
  ] as const)('%s with %s paychecks: %s', (frequency, paychecks, amount, unit, words) => {
    expect(payUnitOf(frequency)).toBe(unit);
    expect(payWords(amount, frequency, paychecks)).toBe(words);
  });

  it('names the field by what it pays', () => {
    expect([adjustmentFieldLabels[payUnitOf('weekly')], adjustmentFieldLabels[payUnitOf('monthly')]])
      .toEqual(['New amount per paycheck', 'New monthly amount']);
  });
});

describe('the adjustment amount text', () => {
  // Thousands commas in groups of three are read; anything else that is not
  // part of the number refuses the text instead of saving a part of it
  // ("4,850" was once saved as $4.00, "4,85" as $485).
  it.each([
    ['4850', { kind: 'amount', amount: 4850 }],
    ['4,850', { kind: 'amount', amount: 4850 }],
    ['4 850', { kind: 'error', message: INVALID_AMOUNT }],
    ['4,85', { kind: 'error', message: COMMA_REASON }],
    ['1,5%', { kind: 'error', message: COMMA_REASON }],
    ['1e3', { kind: 'error', message: INVALID_AMOUNT }],
    ['0x10', { kind: 'error', message: INVALID_AMOUNT }],
    ['Infinity', { kind: 'error', message: INVALID_AMOUNT }],
    ['５０%', { kind: 'error', message: DIGITS_REASON }],
    ['5000%', { kind: 'error', message: HUGE_RAISE }],
    ['1000.5%', { kind: 'error', message: HUGE_RAISE }],
    ['  12,345.67 ', { kind: 'amount', amount: 12345.67 }],
    ['1,000,000', { kind: 'amount', amount: 1000000 }],
    ['.5', { kind: 'amount', amount: 0.5 }],
    ['-250', { kind: 'error', message: NEGATIVE_AMOUNT }],
    ['-110%', { kind: 'error', message: NEGATIVE_AMOUNT }],
    ['99999999999999999999', { kind: 'error', message: HUGE_AMOUNT }],
    ['4850abc', { kind: 'error', message: INVALID_AMOUNT }],
    ['4,850.00.1', { kind: 'error', message: INVALID_AMOUNT }],
    ['48o0', { kind: 'error', message: INVALID_AMOUNT }],
    ['$4850', { kind: 'error', message: INVALID_AMOUNT }],
    ['abc', { kind: 'error', message: INVALID_AMOUNT }],
    ['', { kind: 'error', message: INVALID_AMOUNT }],
    ['2%', { kind: 'percent', percent: 2, base: 1000, amount: 1020 }],
    ['2 %', { kind: 'percent', percent: 2, base: 1000, amount: 1020 }],
    [' 2.5% ', { kind: 'percent', percent: 2.5, base: 1000, amount: 1025 }],
    ['-10%', { kind: 'percent', percent: -10, base: 1000, amount: 900 }],
    ['1,000%', { kind: 'percent', percent: 1000, base: 1000, amount: 11000 }],
    ['abc%', { kind: 'error', message: INVALID_PERCENT }],
    ['2x%', { kind: 'error', message: INVALID_PERCENT }],
    ['%', { kind: 'error', message: INVALID_PERCENT }],
    ['2%%', { kind: 'error', message: INVALID_PERCENT }],
  ])('%j reads as %j', (text, expected) => {
    expect(readAdjustmentAmount(text, 1000)).toEqual(expected);
  });

  it('rounds a raise to cents', () => {
    expect(readAdjustmentAmount('3%', 1234.56)).toMatchObject({ amount: 1271.6 });
    expect(readAdjustmentAmount('1.5%', 333.33)).toMatchObject({ amount: 338.33 });
  });
});

describe('bodies', () => {
  it('sends a stream with months as keys, an empty end month and account as null', () => {
    const form = { label: 'Salary', amount: '4850.5', frequency: 'biweekly' as const, start_month: '2027-03', end_month: '', deposit_account_id: '' };
    expect(streamBody(form, 7)).toEqual({
      scenario_id: 7, label: 'Salary', amount: 4850.5, frequency: 'biweekly', start_month: '2027-03-01', end_month: null,
      deposit_account_id: null,
    });
    expect(streamBody({ ...form, end_month: '2030-12', deposit_account_id: '4' }, 7)).toMatchObject({
      end_month: '2030-12-01', deposit_account_id: 4,
    });
  });

  it('sends no new stream without a scenario to add it to, nor without a start month', () => {
    const form = { label: 'Salary', amount: '4850', frequency: 'monthly' as const, start_month: '2027-03', end_month: '', deposit_account_id: '' };
    expect(newStreamBody(form, null)).toEqual({ error: NO_SCENARIO });
    expect(newStreamBody(form, 7)).toEqual({ body: streamBody(form, 7) });
    expect(() => streamBody({ ...form, start_month: '' }, 7)).toThrow('Choose a start month');
    expect(() => streamUpdateBody({ ...form, start_month: '' }, form)).toThrow('Choose a start month');
  });

  it.each([
    ['a blank label', { label: '' }, 'label', 'Enter a label'],
    ['a minus alone', { amount: '-' }, 'amount', 'Enter an amount such as 120 or 45.50'],
    ['an empty amount', { amount: '' }, 'amount', 'Enter an amount'],
    ['an end before the start', { start_month: '2027-04', end_month: '2026-02' }, 'end_month', 'The end month is before the start month'],
  ] as const)('refuses %s', (_name, over, key, reason) => {
    const form = { label: 'Salary', amount: '4850', frequency: 'monthly' as const, start_month: '2027-03', end_month: '', deposit_account_id: '', ...over };
    expect(streamReasons(form)[key]).toBe(reason);
    expect(streamBlocked(streamReasons(form))).toBe(true);
  });

  it('an edit sends what changed, an emptied deposit account or end month as null, nothing when untouched', () => {
    const initial = streamFormFrom(makeStream({ id: 3, amount: 2450, end_month: '2031-01-01', deposit_account_id: 9 }));
    expect(streamUpdateBody(initial, initial)).toEqual({});
    expect(streamUpdateBody({ ...initial, end_month: '', deposit_account_id: '' }, initial)).toEqual({
      end_month: null, deposit_account_id: null,
    });
  });

  it('starts the edit form from the stream with its months as YYYY-MM', () => {
    const stream = makeStream({ id: 3, amount: 2450, start_month: '2026-05-01', end_month: '2031-01-01', deposit_account_id: 9 });
    expect(streamFormFrom(stream)).toEqual({
      label: 'Stream 3', amount: '2450', frequency: 'monthly', start_month: '2026-05', end_month: '2031-01',
      deposit_account_id: '9',
    });
  });

  it('sends an adjustment with a blank label and live workspace as null', () => {
    const form = { new_amount: '2%', effective_month: '2027-06', label: '  ', sandbox_session_id: '' };
    expect(adjustmentBody(5, form, 4284)).toEqual({
      income_stream_id: 5, new_amount: 4284, effective_month: '2027-06-01', label: null, sandbox_session_id: null,
    });
    expect(adjustmentBody(5, { ...form, label: 'COLA yr 1', sandbox_session_id: '2' }, 4284)).toMatchObject({
      label: 'COLA yr 1', sandbox_session_id: 2,
    });
    expect(() => adjustmentBody(5, { ...form, effective_month: '' }, 4284)).toThrow('Choose a month');
  });
});
