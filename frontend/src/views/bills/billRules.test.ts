import { describe, expect, it } from 'vitest';
import { nextSort } from '../../lists/sortState';
import { groupSchedules } from '../../cards/schedule';
import { makeAccount, makeBill, makeProjection, makeScheduleEntry } from '../../testing/rows';
import { COMMA_REASON } from '../../format/inputRules';
import {
  advancedOpenAtFirst, billBlocked, computedPayment, billBody, billFormFrom, billReasons, billUpdateBody, escalationBadge, listedBills, newBillForm,
  readSort, scheduleAmountText, scheduleMonthText, seasonalSave, sortBills, sortMark, type SortState,
  billFrequencyOptions, payFromNote, paymentBillManager,
} from './billRules';

const labels = (bills: { label: string }[]) => bills.map((b) => b.label);

it('offers the bill frequencies in the words the table shows', () => {
  expect(billFrequencyOptions.map((o) => [o.value, o.label])).toEqual([
    ['monthly', 'Monthly'],
    ['bimonthly', 'Every 2 months'],
    ['quarterly', 'Quarterly'],
    ['semiannual', 'Every 6 months'],
    ['annual', 'Annual'],
  ]);
});

describe('sorting bills', () => {
  const bills = [
    makeBill({ id: 1, label: 'rent', default_amount: 1200 }),
    makeBill({ id: 2, label: 'Internet', default_amount: 80 }),
    makeBill({ id: 3, label: 'Card payment', default_amount: 0, display_amount: 450 }),
    makeBill({ id: 4, label: 'Gym', default_amount: 80 }),
    makeBill({ id: 5, label: 'Insurance', default_amount: 1200 }),
  ];

  it.each<[string, SortState, string[]]>([
    ['by label, case aside', { key: 'label', dir: 'asc' }, ['Card payment', 'Gym', 'Insurance', 'Internet', 'rent']],
    ['by label, descending', { key: 'label', dir: 'desc' }, ['rent', 'Internet', 'Insurance', 'Gym', 'Card payment']],
    ['by the default amount, not the shown one; ties keep the list order', { key: 'default_amount', dir: 'asc' },
      ['Card payment', 'Internet', 'Gym', 'rent', 'Insurance']],
    ['by amount, descending; ties still keep the list order', { key: 'default_amount', dir: 'desc' },
      ['rent', 'Insurance', 'Internet', 'Gym', 'Card payment']],
  ])('%s', (_name, state, expected) => {
    expect(labels(sortBills(bills, state))).toEqual(expected);
  });

  it.each<[SortState, 'label' | 'default_amount', SortState]>([
    [{ key: 'label', dir: 'asc' }, 'label', { key: 'label', dir: 'desc' }],
    [{ key: 'label', dir: 'desc' }, 'label', { key: 'label', dir: 'asc' }],
    [{ key: 'label', dir: 'desc' }, 'default_amount', { key: 'default_amount', dir: 'asc' }],
    [{ key: 'default_amount', dir: 'asc' }, 'label', { key: 'label', dir: 'asc' }],
  ])('a click on %j by %s gives %j', (state, key, next) => {
    expect(nextSort(state, key)).toEqual(next);
  });

  it('marks the active column with its direction and the other one as sortable', () => {
    expect(sortMark({ key: 'label', dir: 'asc' }, 'label')).toBe('↑');
    expect(sortMark({ key: 'label', dir: 'desc' }, 'label')).toBe('↓');
    expect(sortMark({ key: 'label', dir: 'desc' }, 'default_amount')).toBe('↕');
  });

  it.each([
    [null, { key: 'label', dir: 'asc' }],
    ['{"key":"default_amount","dir":"desc"}', { key: 'default_amount', dir: 'desc' }],
    ['{"key":"category","dir":"asc"}', { key: 'label', dir: 'asc' }],
    ['{"key":"label","dir":"up"}', { key: 'label', dir: 'asc' }],
    ['not json', { key: 'label', dir: 'asc' }],
    ['null', { key: 'label', dir: 'asc' }],
  ])('stored %j reads %j', (stored, state) => {
    expect(readSort(stored)).toEqual(state);
  });
});

describe('the bill table', () => {
  it('leaves out automatic bills', () => {
    const bills = [makeBill({ id: 1 }), makeBill({ id: 2, is_auto_generated: 1 }), makeBill({ id: 3 })];
    expect(listedBills(bills).map((b) => b.id)).toEqual([1, 3]);
  });

  it.each([
    [0.03, '+3.0%/yr'],
    [0.025, '+2.5%/yr'],
    [0.0333, '+3.33%/yr'], // to the precision typed
    [0, null],
    [null, null],
    [-0.02, null],
  ])('escalation %s: %s', (rate, badge) => {
    expect(escalationBadge(rate)).toBe(badge);
  });

  it('groups schedule entries by bill in the answer\'s order', () => {
    const e = [
      makeScheduleEntry({ id: 1, bill_id: 4 }), makeScheduleEntry({ id: 2, bill_id: 9 }), makeScheduleEntry({ id: 3, bill_id: 4 }),
    ];
    const grouped = groupSchedules(e);
    expect(grouped.get(4)!.map((x) => x.id)).toEqual([1, 3]);
    expect(grouped.get(9)!.map((x) => x.id)).toEqual([2]);
    expect(grouped.has(1)).toBe(false);
  });

  it.each([
    ['a running entry', { effective_month: '2027-09-01', one_month: 0, amount: 1250, is_terminator: 0 }, 'Starting September 2027', '$1,250.00'],
    ['a one-month entry', { effective_month: '2027-07-01', one_month: 1, amount: 400, is_terminator: 0 }, 'July 2027 only', '$400.00'],
    ['a one-month terminator', { effective_month: '2027-05-01', one_month: 1, amount: 0, is_terminator: 1 }, 'May 2027 only', 'resumes normal amount'],
    ['a running terminator', { effective_month: '2029-09-01', one_month: 0, amount: 0, is_terminator: 1 }, 'Starting September 2029', 'resumes normal amount'],
  ])('%s reads %s, %s', (_name, entry, month, amount) => {
    expect(scheduleMonthText(entry)).toBe(month);
    expect(scheduleAmountText(entry)).toBe(amount);
  });
});

describe('the bill form', () => {
  it('a new bill starts monthly in the given month with nothing else set', () => {
    const form = newBillForm('2027-03');
    expect(form).toMatchObject({ frequency: 'monthly', start_month: '2027-03', end_month: '', is_seasonal: 0 });
    expect(advancedOpenAtFirst(form)).toBe(false);
  });

  it('an edited bill starts from its months as YYYY-MM and its rates as percentages, and sends them back as stored', () => {
    const bill = makeBill({
      id: 7, label: 'Mortgage', default_amount: 1850, start_month: '2026-01-01', end_month: '2049-06-01',
      escalation_rate: 0.035, loan_is_amortized: 1, loan_original_principal: 320000, loan_annual_rate: 0.0675,
      loan_term_months: 360, loan_origination_date: '2019-06-15', pay_from_account_id: 2, category: 'Housing',
    });
    const form = billFormFrom(bill);
    expect(form).toMatchObject({
      start_month: '2026-01', end_month: '2049-06', escalation_rate: '3.5', loan_annual_rate: '6.75',
      loan_term_months: '360', pay_from_account_id: '2', pay_to_account_id: '',
    });
    expect(advancedOpenAtFirst(form)).toBe(true);
    expect(billBody(form)).toEqual({
      label: 'Mortgage', category: 'Housing', default_amount: 1850, frequency: 'monthly', start_month: '2026-01-01',
      end_month: '2049-06-01', is_seasonal: 0, pay_from_account_id: 2, pay_to_account_id: null, is_envelope: 0,
      escalation_rate: 0.035, loan_is_amortized: 1, loan_original_principal: 320000, loan_annual_rate: 0.0675,
      loan_term_months: 360, loan_origination_date: '2019-06-15', notes: null,
    });
  });

  it.each([
    ['an escalation rate', { escalation_rate: '3' }],
    ['amortization', { loan_is_amortized: 1 as const }],
    ['an original principal', { loan_original_principal: '1000' }],
    ['an end month', { end_month: '2028-01' }],
  ])('advanced options start open with %s', (_name, over) => {
    expect(advancedOpenAtFirst({ ...newBillForm('2027-03'), ...over })).toBe(true);
  });

  it('loan details go only while amortization is on, each only when filled; an empty end month is null', () => {
    const form = {
      ...newBillForm('2027-03'), label: 'Loan', default_amount: '300', loan_original_principal: '9000',
      loan_annual_rate: '5', loan_term_months: '', loan_origination_date: '', escalation_rate: '',
    };
    expect(billBody({ ...form, loan_is_amortized: 0 })).toMatchObject({
      loan_original_principal: null, loan_annual_rate: null, loan_term_months: null, loan_origination_date: null,
      end_month: null, escalation_rate: null, category: null,
    });
    expect(billBody({ ...form, loan_is_amortized: 1 })).toMatchObject({
      loan_original_principal: 9000, loan_annual_rate: 0.05, loan_term_months: null, loan_origination_date: null,
    });
  });

  it('sends no bill without its start month, which the back end requires', () => {
    const form = { ...newBillForm(''), label: 'Water', default_amount: '60' };
    expect(billReasons(form).start_month).toBe('Choose a start month');
    expect(() => billBody(form)).toThrow('Choose a start month');
  });
});

describe('what the bill form refuses and sends', () => {
  const valid = { ...newBillForm('2027-03'), label: 'Water', default_amount: '60' };

  it.each([
    ['a blank label', { label: ' ' }, 'label', 'Enter a label'],
    ['a minus alone', { default_amount: '-' }, 'default_amount', 'Enter an amount such as 120 or 45.50'],
    ['a point alone', { default_amount: '.' }, 'default_amount', 'Enter an amount such as 120 or 45.50'],
    ['a negative amount', { default_amount: '-50' }, 'default_amount', 'Enter an amount of 0 or more, without a minus sign'],
    ['a 20-digit amount', { default_amount: '99999999999999999999' }, 'default_amount', 'Enter an amount no larger than $1,000,000,000,000'],
    ['an end before the start', { end_month: '2027-02' }, 'end_month', 'The end month is before the start month'],
    ['a term of 12.5 months', { loan_is_amortized: 1 as const, loan_term_months: '12.5' }, 'loan_term_months',
      'Enter a whole number of months, without a point'],
    ['a negative escalation', { escalation_rate: '-2' }, 'escalation_rate', 'Enter a rate of 0 or more, without a minus sign'],
    ['a first payment on a day that does not exist', { loan_is_amortized: 1 as const, loan_origination_date: '2027-02-29' },
      'loan_origination_date', 'February 2027 has only 28 days'],
    ['a category longer than is stored', { category: 'c'.repeat(4001) }, 'category', 'The category can be at most 4,000 characters long'],
    ['notes longer than are stored', { notes: 'n'.repeat(4001) }, 'notes', 'The notes can be at most 4,000 characters long'],
  ] as const)('%s', (_name, over, key, reason) => {
    const reasons = billReasons({ ...valid, ...over });
    expect(reasons[key]).toBe(reason);
    expect(billBlocked(reasons)).toBe(true);
  });

  it('a valid form passes', () => {
    expect(billBlocked(billReasons(valid))).toBe(false);
    expect(billBlocked(billReasons({ ...valid, notes: '😀'.repeat(4000), category: 'c'.repeat(4000) }))).toBe(false);
  });

  const stored = makeBill({
    id: 7, label: 'Water', default_amount: 60.5, category: 'Utilities', pay_from_account_id: 2, pay_to_account_id: 3,
    escalation_rate: 0.0123456, notes: 'quarterly meter', end_month: '2030-01-01',
  });

  it('an untouched edit sends nothing', () => {
    const initial = billFormFrom(stored);
    expect(billUpdateBody(initial, initial)).toEqual({});
  });

  it('every emptied optional field is sent as null', () => {
    const initial = billFormFrom(stored);
    const cleared = {
      ...initial, category: '', pay_from_account_id: '', pay_to_account_id: '', escalation_rate: '', notes: '', end_month: '',
    };
    expect(billUpdateBody(cleared, initial)).toEqual({
      category: null, pay_from_account_id: null, pay_to_account_id: null, escalation_rate: null, notes: null, end_month: null,
    });
  });
});

describe('saving a seasonal month', () => {
  it.each([
    ['', true, { kind: 'remove' }],
    ['  ', true, { kind: 'remove' }],
    // A month without an amount of its own has nothing to remove, and says
    // nothing was removed.
    ['', false, { kind: 'none' }],
    ['.', true, { kind: 'refused', reason: 'Enter an amount such as 120 or 45.50' }],
    ['abc', false, { kind: 'refused', reason: 'Enter an amount such as 120 or 45.50' }],
    ['2,20', false, { kind: 'refused', reason: COMMA_REASON }],
    ['-40', true, { kind: 'refused', reason: 'Enter an amount of 0 or more, without a minus sign' }],
    ['0', false, { kind: 'upsert', amount: 0 }],
    ['210.5', true, { kind: 'upsert', amount: 210.5 }],
    ['1,210.5', false, { kind: 'upsert', amount: 1210.5 }],
  ] as const)('%j (an override stored: %s): %j', (text, stored, outcome) => {
    expect(seasonalSave(text, stored)).toEqual(outcome);
  });
});

// A pay-in-full card owing $640 whose statement says $400 now and $240 next
// month: the list shows the forecast's payment, not the stored default.
describe('a computed payment in the list', () => {
  const visa = makeAccount({ id: 4, name: 'Visa', type: 'credit_card', cc_payment_type: 'full' });
  const payment = makeBill({ id: 9, label: 'Visa payment', default_amount: 640, display_amount: 640, computed_payment: 640, pay_to_account_id: 4 });
  const projection = makeProjection({
    '2027-03-01': { bills_applied: { 9: 400 } },
    '2027-04-01': { bills_applied: { 9: 240 } },
    '2027-05-01': { bills_applied: {} },
  });

  it.each([
    ['this month\'s payment as the forecast makes it', '2027-03-01', projection, { amount: 400, follows: 'Visa' }],
    ['the next month\'s', '2027-04-01', projection, { amount: 240, follows: 'Visa' }],
    ['$0 in a month the forecast charges nothing', '2027-05-01', projection, { amount: 0, follows: 'Visa' }],
    ['the back end\'s figure before a forecast is held', '2027-03-01', null, { amount: 640, follows: 'Visa' }],
  ] as const)('%s', (_, month, held, shown) => {
    expect(computedPayment(payment, [visa], held, month)).toEqual(shown);
  });

  it('leaves a bill with an amount of its own alone', () => {
    expect(computedPayment(makeBill({ id: 3, default_amount: 80 }), [visa], projection, '2027-03-01')).toBeNull();
  });
});

describe('the account the forecast pays a bill from', () => {
  const accounts = [
    makeAccount({ id: 1, name: 'Savings', type: 'savings' }),
    makeAccount({ id: 2, name: 'Checking', type: 'checking' }),
    makeAccount({ id: 3, name: 'Store Card', type: 'credit_card' }),
    makeAccount({ id: 4, name: 'Home Equity', type: 'line_of_credit' }),
    makeAccount({ id: 5, name: 'Joint Checking', type: 'checking' }),
  ];
  it.each([
    // name, chosen, default account, the forecast's fallback account, note
    ['a card, no default: the fallback pays', '3', null, 2, 'A card never pays a bill in the forecast: Checking pays this one instead.'],
    ['a card, with a default', '3', 5, 5, 'A card never pays a bill in the forecast: Joint Checking pays this one instead.'],
    ['a card, no account left to pay', '3', null, null, 'A card never pays a bill in the forecast, and no other account can pay this one.'],
    ['a line of credit: drawn on', '4', null, 2, 'The forecast draws each payment on Home Equity: what you owe on it grows by the amount.'],
    ['an account that pays', '1', 5, 5, null],
    ['"Default account": the default account by name', '', 5, 5, 'The default account, Joint Checking, pays this bill.'],
    ['"Default account" with none set: the fallback by name', '', null, 2, 'No default account is set: Checking pays this bill in the forecast.'],
    ['"Default account" with an inactive default: the fallback by name', '', 6, 2, 'The default account is not active: Checking pays this bill in the forecast.'],
    ['"Default account" without any account', '', null, null, 'No account pays this bill in the forecast until you add one.'],
    // No forecast held yet: nothing is said of an account it would name.
    ['"Default account" before a forecast', '', 5, undefined, null],
    ['a card before a forecast', '3', 5, undefined, null],
  ] as const)('%s', (_name, payFrom, defaultId, fallback, note) => {
    expect(payFromNote(payFrom, accounts, defaultId, fallback)).toBe(note);
  });
});

describe("a payment bill's edit keeps its account in step", () => {
  const accounts = [
    makeAccount({ id: 1, name: 'Fixed card', type: 'credit_card', cc_payment_type: 'fixed' }),
    makeAccount({ id: 2, name: 'Minimum card', type: 'credit_card', cc_payment_type: 'minimum' }),
    makeAccount({ id: 3, name: 'Line', type: 'line_of_credit', loc_payment_type: null }),
    makeAccount({ id: 4, name: 'Interest line', type: 'line_of_credit', loc_payment_type: 'interest_only' }),
  ];
  it.each([
    ['an unmarked bill into a card', 1, false, null],
    ["a fixed card's payment bill", 1, true, 'Fixed card true'],
    ["a minimum card's payment bill: its amount is worked out, not kept", 2, true, 'Minimum card false'],
    ["a line's payment bill, fixed", 3, true, 'Line true'],
    ["an interest-only line's payment bill", 4, true, 'Interest line false'],
  ] as const)('%s', (_what, to, marked, managed) => {
    const got = paymentBillManager(makeBill({ id: 9, pay_to_account_id: to, is_payment_bill: marked }), accounts);
    expect(got ? `${got.account.name} ${got.fixedPayment}` : null).toBe(managed);
  });
});
