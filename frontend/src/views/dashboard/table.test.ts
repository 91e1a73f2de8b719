import { describe, expect, it } from 'vitest';
import { makeAccount, makeBill, makeProjectionMonth } from '../../testing/rows';
import {
  actualCell, actualNetWorth, hideColumn, moveColumn, projectedCell, projectedNetWorth, reconcileColumns, shownColumns,
  showColumn,
} from './table';

const accounts = [
  makeAccount({ id: 1, type: 'credit_card', current_balance: 500 }),
  makeAccount({ id: 2, type: 'savings', current_balance: 1000 }),
  makeAccount({ id: 3, type: 'other', current_balance: 50 }),
  makeAccount({ id: 4, type: 'checking', current_balance: -200 }),
  makeAccount({ id: 5, type: 'line_of_credit', current_balance: -300 }),
  makeAccount({ id: 6, type: 'investment', current_balance: 7000 }),
];

describe('reconcileColumns', () => {
  it.each([
    ['nothing stored: grouped, other-type accounts last', null, null,
      { order: ['4', '2', '6', '1', '5', '3'], hidden: [], orderChanged: true, hiddenChanged: true }],
    ['vanished ids leave both lists; new accounts join the end', ['9', '2', '4'], ['9', '1'],
      { order: ['2', '4', '3', '5', '6'], hidden: ['1'], orderChanged: true, hiddenChanged: true }],
    ['a list in step is left alone', ['6', '5', '4', '3', '2'], ['1'],
      { order: ['6', '5', '4', '3', '2'], hidden: ['1'], orderChanged: false, hiddenChanged: false }],
  ])('%s', (_, order, hidden, expected) => {
    expect(reconcileColumns({ order, hidden }, accounts)).toEqual(expected);
  });
});

describe('column changes', () => {
  const columns = { order: ['4', '2', '6', '1'], hidden: ['6'] };
  it('shows the order less the hidden ones', () => {
    expect(shownColumns(columns)).toEqual(['4', '2', '1']);
  });
  it.each([
    ['hiding keeps the place in the order', hideColumn(columns, '2'), { order: ['4', '2', '6', '1'], hidden: ['6', '2'] }],
    ['the last shown column cannot be hidden', hideColumn({ order: ['4', '2'], hidden: ['2'] }, '4'), { order: ['4', '2'], hidden: ['2'] }],
    ['a column shown again joins the end', showColumn(columns, '6'), { order: ['4', '2', '1', '6'], hidden: [] }],
    ['moving the first shown column to the last place', moveColumn(columns, 0, 2), { order: ['2', '1', '4', '6'], hidden: ['6'] }],
  ])('%s', (_, got, expected) => {
    expect(got).toEqual(expected);
  });
});

describe('cells', () => {
  it('actual balances count what is owed as negative; net worth sums them', () => {
    expect(accounts.map((a) => actualCell(a))).toEqual([
      { kind: 'money', value: -500, negative: true },
      { kind: 'money', value: 1000, negative: false },
      { kind: 'money', value: 50, negative: false },
      { kind: 'money', value: -200, negative: true },
      { kind: 'money', value: -300, negative: true },
      { kind: 'money', value: 7000, negative: false },
    ]);
    expect(actualNetWorth(accounts)).toBe(-500 + 1000 + 50 - 200 - 300 + 7000);
  });

  const month = makeProjectionMonth('2027-04-01', {
    account_balances: { 1: -450, 2: 1010, 7: -80 },
    bills_applied: { 11: 120, 12: 450 },
  });
  const pif = makeAccount({ id: 1, type: 'credit_card', cc_payment_type: 'full' });
  const minimum = makeAccount({ id: 7, type: 'credit_card', cc_payment_type: 'minimum' });

  it.each([
    ['a pay-in-full card shows its payment bill\'s payment', pif,
      [makeBill({ id: 12, pay_to_account_id: 1, is_payment_bill: true }), makeBill({ id: 11, pay_to_account_id: 1 })],
      { kind: 'money', value: 450, negative: true }],
    // A second bill into the card (listed after its payment bill) is a
    // charge, not the card's payment: the card still shows its payment.
    ['a card with a $40 bill into it listed after its payment bill shows its payment', pif,
      [makeBill({ id: 12, pay_to_account_id: 1, is_payment_bill: true }), makeBill({ id: 14, pay_to_account_id: 1, default_amount: 40 })],
      { kind: 'money', value: 450, negative: true }],
    ['a pay-in-full card with nothing applied shows a dash', pif,
      [makeBill({ id: 13, pay_to_account_id: 1, is_payment_bill: true })], { kind: 'none' }],
    ['another card shows its balance, negative', minimum, [], { kind: 'money', value: -80, negative: true }],
    ['savings shows its balance', accounts[1], [], { kind: 'money', value: 1010, negative: false }],
    ['an account missing from the month shows 0', accounts[3], [], { kind: 'money', value: 0, negative: false }],
  ])('%s', (_, account, bills, expected) => {
    expect(projectedCell(account, month, bills)).toEqual(expected);
  });

  it('projected net worth sums every balance of the month', () => {
    expect(projectedNetWorth(month)).toBe(-450 + 1010 - 80);
  });
});
