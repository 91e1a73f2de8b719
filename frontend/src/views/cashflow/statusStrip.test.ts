import { describe, expect, it } from 'vitest';
import type { ThisMonth } from '../../answers';
import { makeChecklistBill, makeChecklistIncome, makeOneTimeExpense, makeOneTimeIncome, makeThisMonth, makeTransfer } from '../../testing/checklist';
import { TODAY } from '../../testing/cashflowAccounts';
import { statusStrip } from './statusStrip';

describe('the status strip', () => {
  const month = (over: Partial<Omit<ThisMonth, 'month'>>) => makeThisMonth(TODAY, over);

  it.each([
    ['no items', month({}), { text: 'No events scheduled this month.' }],
    [
      'every item ticked',
      month({ bills: [makeChecklistBill({ id: 1, completed: true })], one_time_transfers: [makeTransfer({ id: 1, completed: true })] }),
      { text: 'All events settled ✓' },
    ],
  ])('the current month with %s', (_, data, strip) => {
    expect(statusStrip(data, 'current')).toEqual(strip);
  });

  it('counts every item and adds the pending amounts at the amounts the rows show', () => {
    const data = month({
      income_streams: [makeChecklistIncome({ id: 1, amount: 1200 }), makeChecklistIncome({ id: 2, amount: 99, completed: true })],
      one_time_income: [makeOneTimeIncome({ id: 1, amount: 300 })],
      one_time_expenses: [makeOneTimeExpense({ id: 1, amount: 75.5 })],
      // Transfers count as items but move no money in or out.
      one_time_transfers: [makeTransfer({ id: 1, amount: 5000 })],
      bills: [
        // A card payment the projection computes: its usual amount is 0.
        makeChecklistBill({ id: 1, default_amount: 0, display_amount: 45 }),
        // A schedule entry sets this month's amount above the usual one.
        makeChecklistBill({ id: 2, default_amount: 100, display_amount: 130 }),
        makeChecklistBill({ id: 3, default_amount: 60, completed: true }),
      ],
    });
    expect(statusStrip(data, 'current')).toEqual({
      text: '2 of 8 settled',
      pending: '+$1,500.00 · −$250.50 pending',
    });
  });

  // Each side keeps its sign whatever it adds up to.
  it.each([
    ['no income left', [], [60], '+$0.00 · −$60.00 pending'],
    ['no outflow left', [1200], [], '+$1,200.00 · −$0.00 pending'],
    ['both left', [1200, 0.5], [45], '+$1,200.50 · −$45.00 pending'],
    ['income adding up below zero', [-30], [45], '−$30.00 · −$45.00 pending'],
    ['outflow adding up below zero', [100], [-20], '+$100.00 · +$20.00 pending'],
  ] as const)('with %s', (_, income, bills, pending) => {
    const data = makeThisMonth(TODAY, {
      income_streams: [
        ...income.map((amount, i) => makeChecklistIncome({ id: i + 1, amount })),
        makeChecklistIncome({ id: 99, amount: 500, completed: true }),
      ],
      bills: [
        ...bills.map((amount, i) => makeChecklistBill({ id: i + 1, default_amount: amount })),
        makeChecklistBill({ id: 99, default_amount: 70, completed: true }),
      ],
    });
    expect(statusStrip(data, 'current').pending).toBe(pending);
  });

  it.each([
    ['next', '2027-04-01', { icon: '🌸', text: 'Forecast for April 2027 — click any event to edit' }],
    ['later', '2027-08-01', { icon: '🌸', text: 'Forecast for August 2027 — click any event to edit' }],
    ['past', '2026-11-01', { icon: '◷', text: 'Historical record for November 2026' }],
  ] as const)('a %s month', (cls, key, strip) => {
    expect(statusStrip(makeThisMonth(key, { bills: [makeChecklistBill({ id: 1 })] }), cls)).toEqual(strip);
  });
});
