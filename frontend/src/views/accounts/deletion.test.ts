import { describe, expect, it } from 'vitest';
import type { Account, OneTimeExpense, OneTimeIncome, OneTimeTransfer } from '../../answers';
import { makeAccount, makeBill, makeStream } from '../../testing/rows';
import { deletedMessage, deletionQuestion, fallbackSentence, labelList, type DeletionWorld } from './deletion';

const checking = makeAccount({ id: 1, name: 'Checking' });
const savings = makeAccount({ id: 2, name: 'Savings', type: 'savings' });
const visa = makeAccount({ id: 3, name: 'Visa', type: 'credit_card' });
const heloc = makeAccount({ id: 4, name: 'HELOC', type: 'line_of_credit' });

const item = { sandbox_session_id: null, notes: null, created_at: '2027-01-01', planned_month: '2027-04-01', amount: 100 };
const income = (id: number, label: string, deposit: number | null): OneTimeIncome =>
  ({ ...item, id, label, deposit_account_id: deposit, is_milestone: 0 });
const expense = (id: number, label: string, from: number | null): OneTimeExpense =>
  ({ ...item, id, label, pay_from_account_id: from, is_milestone: 0 });
const transfer = (id: number, label: string, from: number | null, to: number | null): OneTimeTransfer =>
  ({ ...item, id, label, from_account_id: from, to_account_id: to });

// Every kind of item, on every side of the accounts.
const everything: Omit<DeletionWorld, 'accounts' | 'defaultAccountId' | 'fallbackOrder'> = {
  bills: [
    makeBill({ id: 1, label: 'Rent', pay_from_account_id: 1 }),
    makeBill({ id: 2, label: 'Gym' }),
    // A card never pays a bill: this one is paid from the fallback account.
    makeBill({ id: 3, label: 'Internet', pay_from_account_id: 3 }),
    makeBill({ id: 4, label: 'Visa payment', pay_from_account_id: 1, pay_to_account_id: 3, parent_account_id: 3, is_payment_bill: true }),
    makeBill({ id: 5, label: 'Savings plan', pay_from_account_id: 1, pay_to_account_id: 2 }),
    makeBill({ id: 6, label: 'Auto', pay_to_account_id: 3, is_auto_generated: 1 }),
    makeBill({ id: 7, label: 'What-if', pay_from_account_id: 1, sandbox_session_id: 9 }),
    // The person's own bill paying the line of credit: its payment bill, as the back end marks it.
    makeBill({ id: 8, label: 'HELOC pay', pay_from_account_id: 1, pay_to_account_id: 4, is_payment_bill: true }),
  ],
  incomeStreams: [
    makeStream({ id: 1, label: 'Salary', deposit_account_id: 1 }),
    makeStream({ id: 2, label: 'Side work' }),
    makeStream({ id: 3, label: 'Interest', deposit_account_id: 2 }),
  ],
  oneTimeIncome: [income(1, 'Bonus', 1), income(2, 'Refund', 2)],
  oneTimeExpenses: [expense(1, 'Repair', null), expense(2, 'Trip', 2)],
  transfers: [transfer(1, 'Save', 1, 2), transfer(2, 'Draw', 4, 1), transfer(3, 'Pay down', 1, 3), transfer(4, 'Top up', 2, 4)],
};

// The forecast answers the fallback order; in these households it is the
// accounts' own order (the checking account first, the rest by id).
const world = (accounts: Account[], defaultAccountId: number | null, fallbackOrder = accounts.map((a) => a.id)): DeletionWorld =>
  ({ accounts, defaultAccountId, fallbackOrder, ...everything });
const all = [checking, savings, visa, heloc];
const groupsOf = (account: Account, w: DeletionWorld) =>
  deletionQuestion(account, w).groups.map((g) => `${g.what}: ${g.labels.join(', ')} — ${g.outcome}`);

describe('the delete question lists what uses the account and where each goes', () => {
  it.each([
    [
      'the default account: everything that used it, own or by default, moves to the next fallback',
      checking, world(all, 1),
      [
        // The card payments are the bills the back end marks: an automatic bill left from an older file is not one.
        'Bills paid from it: Rent, Gym, Internet, Savings plan, Auto — will be paid from Savings',
        'Card payments from it: Visa payment, HELOC pay — will be paid from Savings',
        'Income deposited into it: Salary, Side work — will be deposited into Savings',
        'One-time income into it: Bonus — will be deposited into Savings',
        'One-time expenses from it: Repair — will be paid from Savings',
        'Transfers out of it: Save, Pay down — will come from Savings',
        'Transfers into it: Draw — will be deleted',
      ],
    ],
    [
      'an account that is not the fallback: only what names it',
      savings, world(all, 1),
      [
        'Income deposited into it: Interest — will be deposited into Checking',
        'One-time income into it: Refund — will be deposited into Checking',
        'One-time expenses from it: Trip — will be paid from Checking',
        'Transfers out of it: Top up — will come from Checking',
        'Transfers into it: Save — will be deleted',
        'Bills paid into it: Savings plan — will still be paid, into no account',
      ],
    ],
    [
      'a card: its own bills go, and bills naming it as payer were never paid by it',
      visa, world(all, 1),
      ['Transfers into it: Pay down — will be deleted', 'Its own payment bills: Visa payment, Auto — will be deleted'],
    ],
  ])('%s', (_name, account, w, groups) => {
    expect(groupsOf(account, w)).toEqual(groups);
  });

  it.each([
    ['the default is deleted', checking, world(all, 1), { replacement: 'Savings', replacesFallback: true, wasDefault: true }],
    ['no default: the first checking account is the one in use', checking, world(all, null), { replacement: 'Savings', replacesFallback: true, wasDefault: false }],
    ['another account goes', savings, world(all, 1), { replacement: 'Checking', replacesFallback: false, wasDefault: false }],
    ['the last account goes', checking, world([checking], 1), { replacement: null, replacesFallback: true, wasDefault: true }],
    // The next account is the forecast's, not one the page picks.
    ['the answered order puts the line of credit next', checking, world(all, null, [1, 4, 2, 3]), { replacement: 'HELOC', replacesFallback: true, wasDefault: false }],
    ['the answered order puts savings first: checking is not in use', checking, world(all, 2, [2, 1, 3, 4]), { replacement: 'Savings', replacesFallback: false, wasDefault: false }],
  ])('the replacement when %s', (_name, account, w, want) => {
    const q = deletionQuestion(account, w);
    expect({ replacement: q.replacement?.name ?? null, replacesFallback: q.replacesFallback, wasDefault: q.wasDefault }).toEqual(want);
  });

  it.each([
    ['only a card is left', [checking, visa], 'Visa is a credit card: bills and income moved to it will be booked on its balance in your forecast.'],
    ['only a line of credit is left', [checking, heloc], 'HELOC is a line of credit: bills and income moved to it will be booked on its balance in your forecast.'],
    ['a savings account is left', [checking, savings, visa], null],
  ])('deleting the default warns when %s', (_name, accounts, warning) => {
    expect(deletionQuestion(checking, world(accounts, 1)).warning).toBe(warning);
  });

  it('names the account used afterwards, before and after the delete', () => {
    const q = deletionQuestion(checking, world(all, 1));
    expect(fallbackSentence(checking, q)).toBe(
      '"Checking" is your default account. Afterwards there is no default account, and bills and income without an account of their own will use "Savings" instead.',
    );
    expect(deletedMessage(q)).toBe('Account deleted — bills and income without an account of their own now use Savings');
    const byDefault = deletionQuestion(checking, world(all, null));
    expect(fallbackSentence(checking, byDefault)).toBe(
      'Bills and income without an account of their own use "Checking" today; afterwards they will use "Savings" instead.',
    );
    const last = deletionQuestion(checking, world([checking], 1));
    expect(last.groups[0].outcome).toBe('will be paid from no account');
    expect(deletedMessage(last)).toBe('Account deleted — no account is left for bills and income without one of their own');
    const other = deletionQuestion(savings, world(all, 1));
    expect(fallbackSentence(savings, other)).toBeNull();
    expect(deletedMessage(other)).toBe('Account deleted');
  });

  it('lists at most five labels, then how many more', () => {
    expect(labelList(['a', 'b'])).toBe('"a", "b"');
    expect(labelList(['a', 'b', 'c', 'd', 'e'])).toBe('"a", "b", "c", "d", "e"');
    expect(labelList(['a', 'b', 'c', 'd', 'e', 'f'])).toBe('"a", "b", "c", "d", "e" and 1 more');
    expect(labelList(['a', 'b', 'c', 'd', 'e', 'f', 'g'])).toBe('"a", "b", "c", "d", "e" and 2 more');
  });

  it('lists a transfer into the account once, as deleted, even when it had no account to come from', () => {
    // Without an account of its own it comes from the fallback: the account deleted.
    const w = { ...world(all, 1), transfers: [transfer(1, 'Move in', null, 1), transfer(2, 'Move out', null, 2)] };
    expect(groupsOf(checking, w).filter((g) => g.startsWith('Transfers'))).toEqual([
      'Transfers out of it: Move out — will come from Savings',
      'Transfers into it: Move in — will be deleted',
    ]);
  });

  it.each([
    ['only items without an account of their own move', {
      bills: [makeBill({ id: 2, label: 'Gym' })], incomeStreams: [makeStream({ id: 2, label: 'Side work' })],
      oneTimeIncome: [], oneTimeExpenses: [], transfers: [],
    }],
    ['nothing uses it yet', { bills: [], incomeStreams: [], oneTimeIncome: [], oneTimeExpenses: [], transfers: [] }],
  ])('deleting the fallback for a card warns when %s', (_name, items) => {
    const q = deletionQuestion(checking, { accounts: [checking, visa], defaultAccountId: null, fallbackOrder: [1, 3], ...items });
    expect(q.warning).toBe('Visa is a credit card: bills and income moved to it will be booked on its balance in your forecast.');
  });
});

describe('the delete question names the applied Prune plan when it names the account', () => {
  it.each([
    ['a plan naming the card', [3, 7], 'The applied Prune plan names it: the plan and its scheduled payments from this month on will be removed.'],
    ['a plan naming other cards', [7, 8], null],
    ['no plan', undefined, null],
  ])('%s', (_what, order, plan) => {
    expect(deletionQuestion(visa, { ...world(all, 1), planOrder: order }).plan).toBe(plan);
  });
});
