import { describe, expect, it } from 'vitest';
import { computedPaymentBillIds } from '../../../cards/debt';
import { makeChecklistBill } from '../../../testing/checklist';
import { makeAccount, makeBill } from '../../../testing/rows';
import {
  billEditMode, billEditReasons, canAddTransfer, envelopeRowFigures, envelopeTotals, modeBody, oneTimeEditBody, oneTimeEditPatch,
  oneTimeEditReasons, payAmountReason, payOptions, spendingBody, transferAddBody, transferEditBody, transferEditPatch,
  transferReasons,
} from './editors';

const fullCard = makeAccount({ id: 3, type: 'credit_card', cc_payment_type: 'full' });
const minCard = makeAccount({ id: 4, type: 'credit_card', cc_payment_type: 'minimum' });
const fixedCard = makeAccount({ id: 5, type: 'credit_card', cc_payment_type: 'fixed' });
const line = makeAccount({ id: 6, type: 'line_of_credit', loc_payment_type: 'interest_only' });
const accounts = [makeAccount({ id: 1 }), fullCard, minCard, fixedCard, line];

describe('the bill editor', () => {
  const cardBill = makeChecklistBill({ id: 1, pay_to_account_id: 4, default_amount: 0, display_amount: 45.5 });
  const rent = makeChecklistBill({ id: 2, default_amount: 1200, display_amount: 1250 });

  it.each([
    ['a computed card bill this month', cardBill, 'current', { startAmount: '45.5', editable: false, note: 'computed' }],
    ['a computed card bill next month', cardBill, 'next', { startAmount: '45.5', editable: true, note: 'editable' }],
    ['a computed card bill in the past', cardBill, 'past', { startAmount: '45.5', editable: false, note: 'past' }],
    ['a bill this month starts at the amount due', rent, 'current', { startAmount: '1250', editable: true, note: 'editable' }],
    ['a bill in a later month', rent, 'later', { startAmount: '1250', editable: true, note: 'editable' }],
    ['a bill in the past', rent, 'past', { startAmount: '1250', editable: false, note: 'past' }],
    ['a bill without a month amount starts at its usual one', makeChecklistBill({ id: 3, default_amount: 80, display_amount: null }),
      'next', { startAmount: '80', editable: true, note: 'editable' }],
  ] as const)('%s', (_, bill, cls, mode) => {
    const bills = [makeBill({ id: 1, pay_to_account_id: 4, computed_payment: 45.5 }), makeBill({ id: 2 }), makeBill({ id: 3 })];
    expect(billEditMode(bill, computedPaymentBillIds(bills), cls)).toEqual(mode);
  });
});

describe('paying a card bill differently', () => {
  it.each([
    ['a card paid in full', 3, { fixed: true, minimum: true }],
    ['a card paid the minimum', 4, { fixed: true, minimum: false }],
    ['a card paid a fixed amount', 5, { fixed: false, minimum: false }],
    ['a line paid interest only', 6, { fixed: true, minimum: false }],
  ])('offers for %s', (_, to, offered) => {
    const { fixed, minimum } = payOptions(makeChecklistBill({ id: 1, pay_to_account_id: to }), accounts);
    expect({ fixed, minimum }).toEqual(offered);
  });

  it.each([
    ['fixed', '150', false, { mode: 'fixed', fixed_amount: 150 }],
    ['fixed', '0', false, { mode: 'fixed' }],
    ['fixed', '-250', false, { mode: 'fixed' }],
    ['fixed', '', true, { mode: 'fixed', confirm_wipe_schedule: true }],
    ['minimum', '150', false, { mode: 'minimum' }],
    ['minimum', '150', true, { mode: 'minimum', confirm_wipe_schedule: true }],
  ] as const)('switches to %s with the field %j (confirmed %s)', (mode, text, confirm, body) => {
    expect(modeBody(mode, text, confirm)).toEqual(body);
  });
});

describe('what the editors refuse', () => {
  it.each([
    ['month', '-250', 'Enter an amount above 0, without a minus sign'],
    ['month', '', 'Enter an amount'],
    ['fixed', '-250', 'Enter an amount of 0 or more, without a minus sign'],
    ['fixed', '', null],
    ['fixed', '300', null],
  ] as const)('paying differently (%s) with %j', (use, text, reason) => {
    expect(payAmountReason(text, use)).toBe(reason);
  });

  it.each([
    ['', '120', true, { label: 'Enter a label', amount: null }],
    ['Rent', '-', true, { label: null, amount: 'Enter an amount such as 120 or 45.50' }],
    ['Rent', '-', false, { label: null, amount: null }],
  ])('the bill editor with label %j and amount %j (editable %s)', (label, amount, editable, reasons) => {
    expect(billEditReasons(label, amount, editable)).toEqual(reasons);
  });

  it('a one-time item needs a label and an amount; an untouched edit sends nothing', () => {
    expect(oneTimeEditReasons({ label: ' ', amount: '.', month: '' })).toEqual({
      label: 'Enter a label', amount: 'Enter an amount such as 120 or 45.50',
    });
    const form = { label: 'Roof', amount: '9800', month: '' };
    expect(oneTimeEditPatch(form, form)).toEqual({});
    expect(oneTimeEditPatch({ ...form, amount: '9900' }, form)).toEqual({ amount: 9900 });
  });

  it('a transfer edit sends an emptied account as null and a blank label is refused', () => {
    const form = { label: 'Move', amount: '75', month: '', from: '1', to: '4' };
    expect(transferEditPatch({ ...form, to: '' }, form)).toEqual({ to_account_id: null });
    expect(transferReasons({ ...form, label: '' }, false).label).toBe('Enter a label');
    // Either side emptied is refused, as when adding: the projection would
    // take the amount out of one account and credit none.
    expect(transferReasons({ ...form, to: '' }, false).accounts).toBe('Choose both accounts');
    expect(transferReasons({ ...form, from: '' }, false).accounts).toBe('Choose both accounts');
    expect(transferReasons(form, false).accounts).toBeNull();
    expect(transferReasons({ ...form, amount: '-500' }, false).amount).toBe('Enter an amount of 0 or more, without a minus sign');
  });
});

describe('envelope spending', () => {
  // An envelope bill whose usual amount is $600 and whose amount this month
  // comes from a scheduled change of $800: the figures are the checklist's,
  // the bar the share of the month's amount spent.
  const bill = { is_envelope: 1 as const, default_amount: 600, budget_amount: 800 };
  it.each([
    [0, 800, { budget: 800, spent: 0, remaining: 800, percent: 0 }],
    [45.5, 754.5, { budget: 800, spent: 45.5, remaining: 754.5, percent: 5.6875 }],
    [900, 0, { budget: 800, spent: 900, remaining: 0, percent: 100 }],
    // Whatever the back end works out is what is shown, never the page's own sum.
    [100, 650, { budget: 800, spent: 100, remaining: 650, percent: 12.5 }],
  ])('spent %s, %s remaining as answered', (spent, remaining, totals) => {
    const answered = { ...bill, spent_amount: spent, remaining_amount: remaining };
    expect(envelopeTotals(answered)).toEqual(totals);
    expect(envelopeRowFigures(answered, true)).toEqual({ remaining, budget: 800 });
  });

  it.each([
    ['no budget of its own: the usual amount', { default_amount: 400, budget_amount: undefined }, true, { remaining: 250, budget: 400 }],
    ['a budget of 0', { default_amount: 400, budget_amount: 0 }, true, null],
    ['another month', { default_amount: 400, budget_amount: 400 }, false, null],
    ['not an envelope', { default_amount: 400, budget_amount: 400, is_envelope: 0 as const }, true, null],
  ])('the row line with %s', (_name, over, current, want) => {
    expect(envelopeRowFigures({ is_envelope: 1, remaining_amount: 250, spent_amount: 150, ...over }, current)).toEqual(want);
  });

  it('a budget of 0 draws no bar', () => {
    expect(envelopeTotals({ default_amount: 0, budget_amount: 0, spent_amount: 20, remaining_amount: 0 }))
      .toEqual({ budget: 0, spent: 20, remaining: 0, percent: 0 });
  });

  it.each([
    ['12.50', ' Farmers market ', { month: '2027-03-01', amount: 12.5, label: 'Farmers market' }],
    ['8', '   ', { month: '2027-03-01', amount: 8, label: null }],
    ['8', '\u200b\u00a0', { month: '2027-03-01', amount: 8, label: null }],
    ['0', 'nothing', null],
    ['', '', null],
    ['-5', '', null],
    ['-', '', null],
  ])('an amount of %j with the note %j sends %o', (amount, note, body) => {
    expect(spendingBody('2027-03-01', amount, note)).toEqual(body);
  });
});

describe('one-time items and transfers', () => {
  it('an edit with an empty month sends no month, which keeps the stored month', () => {
    expect(oneTimeEditBody({ label: 'Roof', amount: '9800', month: '' })).toEqual({ label: 'Roof', amount: 9800 });
    expect(oneTimeEditBody({ label: 'Roof', amount: '1', month: '2027-09' }).planned_month).toBe('2027-09-01');
    const first = { label: 'Roof', amount: '9800', month: '', from: '1', to: '3' };
    expect(oneTimeEditPatch({ ...first, month: '2027-09' }, first)).toEqual({ planned_month: '2027-09-01' });
    expect(transferEditPatch({ ...first, amount: '10' }, first)).toEqual({ amount: 10 });
  });

  it.each([['blanks', '  '], ['a zero-width space', '\u200b'], ['a no-break space', '\u00a0']])(
    'a transfer added with a label of %s is stored as "Transfer", with its accounts as integers', (_, label) => {
    const form = { label, amount: '250', month: '', from: '1', to: '3' };
    expect(canAddTransfer(form)).toBe(true);
    expect(transferAddBody(form, '2027-04-01')).toEqual({
      label: 'Transfer', amount: 250, planned_month: '2027-04-01', from_account_id: 1, to_account_id: 3,
    });
    expect(transferAddBody({ ...form, label: 'HELOC draw' }, '2027-04-01').label).toBe('HELOC draw');
  });

  it.each([
    [{ amount: '', from: '1', to: '3' }, false],
    [{ amount: '10', from: '', to: '3' }, false],
    [{ amount: '10', from: '1', to: '' }, false],
    [{ amount: '0', from: '1', to: '3' }, true],
    [{ amount: '10', from: '1', to: '1' }, false],
    [{ amount: '-', from: '1', to: '3' }, false],
    [{ amount: '-500', from: '1', to: '3' }, false],
  ])('a transfer can be added once amount and two different accounts are chosen: %o', (over, allowed) => {
    expect(canAddTransfer({ label: '', month: '', ...over })).toBe(allowed);
  });

  it('an edited transfer sends its accounts as integers or null', () => {
    expect(transferEditBody({ label: 'Move', amount: '75', month: '2027-05', from: '', to: '4' })).toEqual({
      label: 'Move', amount: 75, planned_month: '2027-05-01', from_account_id: null, to_account_id: 4,
    });
  });
});
