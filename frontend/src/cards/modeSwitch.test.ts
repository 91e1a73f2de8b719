import { describe, expect, it } from 'vitest';
import type { ScheduleEntry } from '../answers';
import { makeBill, makeScheduleEntry } from '../testing/rows';
import { lossLines, modeSwitchLines, modeSwitchLoss, paymentBillOf, scheduleLoss } from './modeSwitch';

const visa = { id: 7 };
// The back end's bill list marks which bill is the card's payment bill; the
// page decides nothing of its own (the larger bill of the person's is not it).
const bills = [
  makeBill({ id: 12, pay_to_account_id: 7, parent_account_id: null, default_amount: 900 }), // a bill of the person's own into the card
  makeBill({ id: 15, pay_to_account_id: 7, parent_account_id: 7, is_payment_bill: true }), // the card's payment bill
  makeBill({ id: 16, pay_to_account_id: 7, parent_account_id: 7, sandbox_session_id: 3 }),
  makeBill({ id: 17, pay_to_account_id: 8, parent_account_id: null, is_payment_bill: true }), // another card's
];
const entry = (id: number, over: Partial<ScheduleEntry>) =>
  makeScheduleEntry({ id, bill_id: 15, effective_month: '2027-03-01', amount: 100, source: 'user', ...over });

describe('what a mode switch deletes', () => {
  it('the card\'s payment bill is the one the back end marks', () => {
    expect(paymentBillOf(visa, bills)?.id).toBe(15);
    expect(paymentBillOf({ id: 8 }, bills)?.id).toBe(17);
    expect(paymentBillOf({ id: 9 }, bills)).toBeUndefined();
  });

  it.each([
    ['nothing scheduled', [], []],
    ['an earlier month is kept', [entry(1, { effective_month: '2027-02-01', one_month: 1 })], []],
    ['another bill is kept', [entry(1, { bill_id: 12 })], []],
    ['a sandbox entry is kept', [entry(1, { sandbox_session_id: 3 })], []],
    ['the back end\'s own marker is not listed', [entry(1, { source: 'system', is_terminator: 1, amount: 0 })], []],
    ['a one-month override', [entry(1, { amount: 500, one_month: 1 })], ['your $500.00 for March 2027 only']],
    ['a running change', [entry(1, { amount: 300, effective_month: '2027-09-01' })], ['your $300.00 a month from September 2027']],
    ['a return to the usual amount', [entry(1, { amount: 0, is_terminator: 1, effective_month: '2027-05-01' })],
      ['your return to the usual amount from May 2027']],
    ['plan payments, counted from their first month',
      [entry(1, { source: 'prune', effective_month: '2027-06-01' }), entry(2, { source: 'prune' })],
      ['the Prune plan\'s 2 scheduled payments from March 2027']],
    ['statement amounts, by month', [entry(1, { source: 'statement', effective_month: '2027-04-01' }), entry(2, { source: 'statement' })],
      ['the statement amounts entered for March 2027, April 2027']],
  ] as const)('%s', (_, entries, lines) => {
    const loss = modeSwitchLoss(visa, bills, [...entries], '2027-03-01');
    expect(lossLines(loss)).toEqual(lines);
  });

  it('names the bill when asked to, as a Prune apply over several cards does', () => {
    const loss = scheduleLoss([entry(1, { bill_id: 12, amount: 40 })], '2027-03-01', () => true);
    expect(lossLines(loss, (id) => (id === 12 ? 'Gym card payment' : undefined))).toEqual([
      'your $40.00 a month from March 2027 (Gym card payment)',
    ]);
  });

  // The back end removes a plan that names the card as Clear does, its
  // payments on every card from the month on; the question names those and
  // no more: none of a plan that leaves the card alone, none before the month.
  it.each([
    ['a plan naming the card: its payments on both cards, by bill', [7, 8], [
      'the Prune plan\'s 3 scheduled payments from March 2027 (Visa payment, Amex payment)',
      'your $250.00 a month from April 2027 (Visa payment)',
      'the applied Prune plan, which names this card',
    ]],
    ['a plan naming another card: only what is on this card', [8], [
      'the Prune plan\'s 1 scheduled payment from March 2027',
      'your $250.00 a month from April 2027',
    ]],
  ] as const)('%s', (_, order, lines) => {
    const named = bills.map((b) => ({ ...b, label: b.id === 15 ? 'Visa payment' : b.id === 17 ? 'Amex payment' : b.label }));
    const entries = [
      entry(1, { source: 'prune' }),
      entry(2, { source: 'prune', bill_id: 17, effective_month: '2027-05-01' }),
      entry(3, { source: 'prune', bill_id: 17, effective_month: '2027-06-01', one_month: 1 }),
      entry(4, { source: 'prune', bill_id: 17, effective_month: '2027-02-01' }),
      entry(5, { amount: 250, effective_month: '2027-04-01' }),
    ];
    expect(modeSwitchLines(visa, named, entries, '2027-03-01', [...order])).toEqual(lines);
  });
});
