import { describe, expect, it } from 'vitest';
import type { Account } from '../../answers';
import { makeAccount } from '../../testing/rows';
import {
  accountBlocked, accountBody, accountFormFrom, accountReasons, accountTypeLabel, accountUpdateBody, afterCreate,
  balanceDisplay, balanceReasons, balanceUpdateBody, cardPaymentModeOptions, defaultAfterEdit, firstCheckingId,
  linePaymentOptions, newAccountForm, newCardBody, payingAccountOptions, paymentModeBadge, paymentBillDefault, paymentBillPayFrom, rateToPercentText, wantsDefault,
} from './accountRules';

describe('rates on the account form', () => {
  it.each([
    [0.199, '19.9'],
    [0.005, '0.5'],
    [0.0425, '4.25'],
    [0.123456, '12.3456'],
    [0, '0'],
    [1, '100'],
    [1.5, '150'],
    [2.5, '250'],
    [null, ''],
  ])('stored %s shows %j', (rate, shown) => {
    expect(rateToPercentText(rate)).toBe(shown);
  });

  it.each([
    ['an untouched rate is not sent', 0.005, null, undefined],
    ['an untouched rate of 150 % is not sent', 1.5, null, undefined],
    ['an edited rate is the percentage / 100', 1.5, '2.75', 0.0275],
    ['a rate of 250 % typed is stored as 2.5', 0.2, '250', 2.5],
    ['a rate of 100 % typed is stored as 1', null, '100', 1],
    ['an emptied rate is sent as null (cleared)', 0.042, '', null],
  ])('%s sends %s', (_name, stored, typed, sent) => {
    const account = makeAccount({ id: 3, type: 'savings', interest_rate: stored });
    const initial = accountFormFrom(account, null);
    const form = typed === null ? initial : { ...initial, interest_rate: typed };
    expect(accountUpdateBody(form, initial).interest_rate).toBe(sent);
  });
});

describe('balances on the account form', () => {
  it.each([
    ['an overdrawn checking account', 'checking', -50, '-50'],
    ['savings', 'savings', 1200.5, '1200.5'],
    ['investment', 'investment', 38120.44, '38120.44'],
    ['an other asset', 'other', 0, '0'],
    ['a card owing money', 'credit_card', 800, '800'],
    ['a card stored negative: what it owes, as the forecast counts it', 'credit_card', -30, '30'],
    ['a line of credit drawn', 'line_of_credit', 12000, '12000'],
    ['a line stored negative', 'line_of_credit', -300, '300'],
  ] as const)('%s starts from its stored balance', (_name, type, balance, text) => {
    expect(accountFormFrom(makeAccount({ id: 1, type, current_balance: balance }), null).current_balance).toBe(text);
  });

  it('an update leaves the balance out unless the field was changed', () => {
    const account = makeAccount({ id: 1, type: 'checking', current_balance: -50 });
    const initial = accountFormFrom(account, null);
    const renamed = accountUpdateBody({ ...initial, name: 'Renamed' }, initial);
    expect(renamed).toEqual({ name: 'Renamed' });
    expect(accountUpdateBody({ ...initial, current_balance: '-75.5' }, initial).current_balance).toBe(-75.5);
  });
});

describe('account bodies', () => {
  it('a new card sends its mode, its balance and, for interest-bearing modes, the rate', () => {
    const form = { ...newAccountForm(true), name: 'Visa', current_balance: '1200.50', interest_rate: '24.99', cc_payment_account_id: '4' };
    expect(newCardBody(form, 'minimum')).toEqual({
      name: 'Visa', type: 'credit_card', current_balance: 1200.5, cc_payment_account_id: 4, interest_rate: 0.2499,
      cc_payment_type: 'minimum', credit_limit: null, notes: null, cc_monthly_payment: null, cc_closing_day: null,
      cc_payment_day: null, cc_fixed_amount: null,
    });
    expect(newCardBody(form, 'full').interest_rate).toBeNull();
    expect(newCardBody({ ...form, cc_payment_account_id: '' }, 'fixed')).toMatchObject({ cc_payment_account_id: null });
  });

  it.each([
    ['checking', { type: 'checking' }, {
      cc_payment_account_id: null, cc_payment_type: 'full', loc_payment_type: null, cc_closing_day: null, cc_monthly_payment: null,
    }],
    ['a line paid interest-only', { type: 'line_of_credit', loc_payment_type: 'interest_only', cc_payment_account_id: '7' }, {
      cc_payment_account_id: 7, cc_payment_type: 'full', loc_payment_type: 'interest_only',
    }],
    ['a line managed through Bills', { type: 'line_of_credit', loc_payment_type: '' }, { loc_payment_type: null }],
    ['a card being edited', {
      type: 'credit_card', cc_payment_type: 'minimum', cc_payment_account_id: '2', cc_closing_day: '22', cc_monthly_payment: '',
    }, { cc_payment_account_id: 2, cc_payment_type: 'minimum', cc_closing_day: 22, cc_monthly_payment: null, loc_payment_type: null }],
  ] as const)('%s', (_name, over, expected) => {
    const body = accountBody({ ...newAccountForm(true), name: 'X', current_balance: '10', ...over });
    expect(body).toMatchObject({ current_balance: 10, cc_fixed_amount: null, ...expected });
  });

  it('empty optional texts are sent as null', () => {
    const body = accountBody({ ...newAccountForm(true), name: 'X', credit_limit: '', notes: '  ', interest_rate: '' });
    expect(body).toMatchObject({ current_balance: 0, credit_limit: null, notes: null, interest_rate: null });
  });
});

describe('an account edit sends only what changed', () => {
  const card = makeAccount({
    id: 4, type: 'credit_card', name: 'Visa', current_balance: 900, credit_limit: 5000, interest_rate: 0.2499,
    notes: 'travel card', cc_payment_type: 'fixed', cc_fixed_amount: 150, cc_payment_account_id: 1,
  });

  it('an untouched save sends nothing, so the fixed payment and the rate stay as stored', () => {
    const initial = accountFormFrom(card, null);
    expect(accountUpdateBody(initial, initial)).toEqual({});
  });

  it('every emptied optional field is sent as null', () => {
    const initial = accountFormFrom(card, null);
    const cleared = { ...initial, notes: '', credit_limit: '', interest_rate: '', cc_payment_account_id: '' };
    expect(accountUpdateBody(cleared, initial)).toEqual({
      notes: null, credit_limit: null, interest_rate: null, cc_payment_account_id: null,
    });
  });

  it('a line of credit switched to "No" sends its payment type as null', () => {
    const line = makeAccount({ id: 5, type: 'line_of_credit', loc_payment_type: 'interest_only', cc_payment_account_id: 1 });
    const initial = accountFormFrom(line, null);
    expect(accountUpdateBody({ ...initial, loc_payment_type: '' }, initial)).toEqual({ loc_payment_type: null });
  });
});

describe('what the account forms refuse', () => {
  it.each([
    ['a blank name', { name: '  ' }, 'name', 'Enter a name'],
    ['a blank balance on an edit', { current_balance: '' }, 'current_balance', 'Enter an amount'],
    ['a minus alone', { current_balance: '-' }, 'current_balance', 'Enter an amount such as 120 or 45.50'],
    ['a 20-digit balance', { current_balance: '12345678901234567890' }, 'current_balance', 'Enter an amount no larger than $1,000,000,000,000'],
    ['a negative credit limit', { type: 'credit_card', credit_limit: '-5' }, 'credit_limit', 'Enter an amount of 0 or more, without a minus sign'],
    ['a card\'s balance below 0', { type: 'credit_card', current_balance: '-50' }, 'current_balance',
      'Enter what you owe without a minus sign; for an account in credit enter 0'],
    ['a line\'s balance below 0', { type: 'line_of_credit', current_balance: '-0.01' }, 'current_balance',
      'Enter what you owe without a minus sign; for an account in credit enter 0'],
    ['a card\'s unreadable balance', { type: 'credit_card', current_balance: '-' }, 'current_balance', 'Enter an amount such as 120 or 45.50'],
    ['a negative rate', { interest_rate: '-3' }, 'interest_rate', 'Enter a rate of 0 or more, without a minus sign'],
    ['notes longer than are stored', { notes: 'n'.repeat(4001) }, 'notes', 'The notes can be at most 4,000 characters long'],
  ] as const)('%s', (_name, over, key, reason) => {
    const reasons = accountReasons({ ...newAccountForm(true), name: 'X', current_balance: '10', ...over }, true);
    expect(reasons[key]).toBe(reason);
    expect(accountBlocked(reasons)).toBe(true);
  });

  it('an overdrawn balance passes; a new account left blank starts at 0', () => {
    expect(accountBlocked(accountReasons({ ...newAccountForm(true), name: 'X', current_balance: '-50.25' }, true))).toBe(false);
    const blank = { ...newAccountForm(true), name: 'X' };
    expect(accountBlocked(accountReasons(blank, false))).toBe(false);
    expect(accountBody(blank).current_balance).toBe(0);
  });

  it.each([
    ['an empty balance', '', '', false, 'Enter an amount', null],
    ['a minus alone', '-', '', false, 'Enter an amount such as 120 or 45.50', null],
    ['negative pending charges', '800', '-5', true, null, 'Enter an amount of 0 or more, without a minus sign'],
    ['a signed balance and no pending', '-12.5', '', true, null, null],
  ])('a balance update with %s', (_name, amount, pending, shown, amountReason, pendingReason) => {
    expect(balanceReasons(amount, pending, shown)).toEqual({ amount: amountReason, pending: pendingReason });
  });
});

describe('the default account', () => {
  it('a new account is to be the default when none exists yet', () => {
    expect(newAccountForm(false).set_as_default).toBe(true);
    expect(newAccountForm(true).set_as_default).toBe(false);
  });

  it.each([
    ['checking', true, true],
    ['savings', true, true],
    ['checking', false, false],
    ['investment', true, false],
    ['credit_card', true, false],
  ] as const)('%s with the toggle %s: %s', (type, toggle, expected) => {
    expect(wantsDefault({ ...newAccountForm(true), type, set_as_default: toggle })).toBe(expected);
  });

  it.each([
    [false, true, 5],
    [true, false, null],
    [true, true, undefined],
    [false, false, undefined],
  ])('was default %s, is to be %s: %s', (was, toBe, change) => {
    expect(defaultAfterEdit(5, was, toBe)).toBe(change);
  });

  it('an edited account starts with the toggle on only when it is the default', () => {
    const a = makeAccount({ id: 5 });
    expect(accountFormFrom(a, 5).set_as_default).toBe(true);
    expect(accountFormFrom(a, 6).set_as_default).toBe(false);
  });
});

describe('the account table', () => {
  it.each([
    ['checking', 100, 100, false],
    ['checking', -50, 50, true],
    ['credit_card', 800, 800, true],
    ['credit_card', 0, 0, false],
    ['credit_card', 0.004, 0.004, false],
    ['checking', -0.001, 0.001, false],
    ['credit_card', -30, 30, true], // a stored negative is owed, as the forecast counts it
    ['line_of_credit', -300, 300, true],
    ['line_of_credit', 12000, 12000, true],
    ['line_of_credit', 0, 0, false],
    ['investment', 0, 0, false],
  ] as const)('%s at %s shows %s, negative %s', (type, balance, amount, negative) => {
    expect(balanceDisplay({ type, current_balance: balance })).toEqual({ amount, negative });
  });

  it.each([
    ['checking', 'Checking'],
    ['other', 'Other asset'],
    ['line_of_credit', 'Line of credit'],
    ['brokerage_cash', 'brokerage cash'],
    ['toString', 'toString'],
  ])('type %s reads %s', (type, label) => {
    expect(accountTypeLabel(type)).toBe(label);
  });

  it.each([
    ['a card paid in full', { type: 'credit_card', cc_payment_type: 'full' }, 'Pays in full'],
    ['a card paid the minimum', { type: 'credit_card', cc_payment_type: 'minimum' }, 'Minimum'],
    ['a card paid a fixed amount', { type: 'credit_card', cc_payment_type: 'fixed', cc_fixed_amount: 150 }, 'Fixed $150.00'],
    ['a fixed card without its amount', { type: 'credit_card', cc_payment_type: 'fixed', cc_fixed_amount: null }, 'Fixed'],
    ['a card with a stored text that is no mode', { type: 'credit_card', cc_payment_type: 'toString' }, null],
    ['a line paid interest only', { type: 'line_of_credit', loc_payment_type: 'interest_only' }, 'Interest only'],
    ['a line paid a fixed amount', { type: 'line_of_credit', loc_payment_type: 'fixed' }, null],
    ['a line with no payment type', { type: 'line_of_credit', loc_payment_type: null }, null],
    // The card's columns keep their defaults on other accounts; they show nothing.
    ['a checking account', { type: 'checking', cc_payment_type: 'full', loc_payment_type: 'interest_only' }, null],
  ])('%s: badge %j', (_name, fields, text) => {
    const badge = paymentModeBadge(makeAccount({ id: 1, ...(fields as Partial<Account>) }));
    expect(badge?.text ?? null).toBe(text);
  });

  it('the payment-mode select and the line\'s yes/no offer every mode in its words', () => {
    expect(cardPaymentModeOptions).toEqual([
      { value: 'full', label: 'Pay in full each month' },
      { value: 'fixed', label: 'Fixed monthly payment' },
      { value: 'minimum', label: 'Minimum payment (computed)' },
    ]);
    expect(linePaymentOptions).toEqual([
      { value: 'interest_only', label: 'Yes — add monthly interest bill automatically' },
      { value: '', label: "No — I'll manage payments via Bills" },
    ]);
  });

  it('cards are paid from checking and savings accounts, never from the account itself', () => {
    const accounts = [
      makeAccount({ id: 1, type: 'checking', name: 'A' }), makeAccount({ id: 2, type: 'investment' }),
      makeAccount({ id: 3, type: 'savings', name: 'C' }), makeAccount({ id: 4, type: 'credit_card' }),
    ];
    expect(payingAccountOptions(accounts)).toEqual([{ value: 1, label: 'A' }, { value: 3, label: 'C' }]);
    expect(payingAccountOptions(accounts, 3)).toEqual([{ value: 1, label: 'A' }]);
  });
});

describe('a new card\'s set-up', () => {
  it.each([
    [600, 25],
    [5000, 100],
    [1225, 25],
    [1275, 26],
    [1249, 25],
    [0, 25],
    [-400, 25],
  ])('a fixed-payment card owing %s proposes %s', (balance, amount) => {
    expect(paymentBillDefault(balance)).toBe(amount);
  });

  it("the payment bill is paid from the wizard's choice, else the first checking account", () => {
    const accounts = [makeAccount({ id: 3, type: 'savings' }), makeAccount({ id: 5 }), makeAccount({ id: 6 })];
    expect(paymentBillPayFrom({ cc_payment_account_id: 6 }, accounts)).toBe(6);
    expect(paymentBillPayFrom({ cc_payment_account_id: 3 }, accounts)).toBe(3);
    expect(paymentBillPayFrom({ cc_payment_account_id: null }, accounts)).toBe(5);
    expect(paymentBillPayFrom({ cc_payment_account_id: 99 }, accounts)).toBe(5);
  });

  it('the payment comes from the first checking account, or none', () => {
    expect(firstCheckingId([makeAccount({ id: 3, type: 'savings' }), makeAccount({ id: 5 }), makeAccount({ id: 6 })])).toBe(5);
    expect(firstCheckingId([makeAccount({ id: 3, type: 'savings' })])).toBeNull();
  });

  it.each([
    ['a fixed card', { type: 'credit_card', cc_payment_type: 'fixed', current_balance: 0 }, 'paymentBill'],
    ['a pay-in-full card with a balance', { type: 'credit_card', cc_payment_type: 'full', current_balance: 400 }, 'statement'],
    ['a pay-in-full card at 0', { type: 'credit_card', cc_payment_type: 'full', current_balance: 0 }, 'close'],
    ['a minimum card', { type: 'credit_card', cc_payment_type: 'minimum', current_balance: 400 }, 'close'],
    ['a checking account', { type: 'checking', cc_payment_type: 'full', current_balance: 400 }, 'close'],
  ] as const)('%s: %s', (_name, account, next) => {
    expect(afterCreate(account)).toBe(next);
  });

  it('a card\'s balance update sends posted and pending, pending only once revealed', () => {
    expect(balanceUpdateBody(true, '800', '45.50', true)).toEqual({ posted_balance: 800, pending_amount: 45.5 });
    expect(balanceUpdateBody(true, '800', '45.50', false)).toEqual({ posted_balance: 800, pending_amount: 0 });
    expect(balanceUpdateBody(false, '-12', '', false)).toEqual({ current_balance: -12 });
  });
});
