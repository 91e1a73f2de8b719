import { describe, expect, it } from 'vitest';
import { nextSort } from '../../lists/sortState';
import { makeChecklistBill, makeChecklistIncome, makeOneTimeExpense, makeOneTimeIncome, makeThisMonth } from '../../testing/checklist';
import { TODAY } from '../../testing/cashflowAccounts';
import type { Row } from './rows';
import { buildSections, readSort, sortButtonText, sortRows } from './sections';

const rowsOf = (rows: Row[]) => rows.map((r) => r.item.label);

describe('sorting and sections', () => {
  const income = [
    makeChecklistIncome({ id: 1, label: 'salary', amount: 2000 }),
    makeChecklistIncome({ id: 2, label: 'Bonus', amount: 500 }),
    makeChecklistIncome({ id: 3, label: 'Salary', amount: 500 }),
    makeChecklistIncome({ id: 4, label: 'apple', amount: 500 }),
  ];
  const rows: Row[] = income.map((item) => ({ kind: 'income', item }));

  it.each([
    [{ key: 'label', dir: 'asc' }, ['apple', 'Bonus', 'salary', 'Salary']],
    [{ key: 'label', dir: 'desc' }, ['salary', 'Salary', 'Bonus', 'apple']],
    [{ key: 'amount', dir: 'asc' }, ['Bonus', 'Salary', 'apple', 'salary']],
    [{ key: 'amount', dir: 'desc' }, ['salary', 'Bonus', 'Salary', 'apple']],
  ] as const)('%o keeps ties in the answer order', (sort, order) => {
    expect(rowsOf(sortRows(rows, sort))).toEqual(order);
  });

  it('sorts by amount, else the amount due, else the usual amount; a missing label sorts as empty', () => {
    const mixed: Row[] = [
      { kind: 'bill', item: makeChecklistBill({ id: 1, label: 'b', default_amount: 50, display_amount: null }) },
      { kind: 'bill', item: makeChecklistBill({ id: 2, label: 'a', default_amount: 0, display_amount: 30 }) },
      { kind: 'one_time_expense', item: makeOneTimeExpense({ id: 3, label: null, amount: 40 }) },
      { kind: 'bill', item: makeChecklistBill({ id: 4, label: 'c', default_amount: null, display_amount: null }) },
    ];
    expect(sortRows(mixed, { key: 'amount', dir: 'asc' }).map((r) => r.item.id)).toEqual([4, 2, 3, 1]);
    expect(sortRows(mixed, { key: 'label', dir: 'asc' }).map((r) => r.item.id)).toEqual([3, 2, 1, 4]);
  });

  it('lists the payment bills the store marks and the automatic bills first, each group in the sort order, and the one-time filter keeps two sections', () => {
    const data = makeThisMonth(TODAY, {
      bills: [
        makeChecklistBill({ id: 1, label: 'Water', default_amount: 20 }),
        makeChecklistBill({ id: 2, label: 'Zeta auto', default_amount: 300 }),
        makeChecklistBill({ id: 3, label: 'Alpha', default_amount: 90 }),
        makeChecklistBill({ id: 4, label: 'Beta auto', is_auto_generated: 1, default_amount: 40 }), // an older file's automatic bill
      ],
      income_streams: income,
      one_time_income: [makeOneTimeIncome({ id: 1 })],
    });
    const marked = new Set([2]); // the payment bill, as the store's list marks it
    const sections = buildSections(data, { key: 'label', dir: 'asc' }, false, marked);
    expect(sections.map((s) => [s.id, s.rows.length, s.addable])).toEqual([
      ['income', 4, false], ['one_time_income', 1, true], ['one_time_expense', 0, true], ['one_time_transfer', 0, true],
      ['bill', 4, false],
    ]);
    expect(rowsOf(sections[4].rows)).toEqual(['Beta auto', 'Zeta auto', 'Alpha', 'Water']);
    expect(rowsOf(buildSections(data, { key: 'label', dir: 'desc' }, false, marked)[4].rows)).toEqual(['Zeta auto', 'Beta auto', 'Water', 'Alpha']);
    expect(rowsOf(buildSections(data, { key: 'amount', dir: 'desc' }, false, marked)[4].rows)).toEqual(['Zeta auto', 'Beta auto', 'Alpha', 'Water']);
    expect(rowsOf(buildSections(data, { key: 'amount', dir: 'asc' }, false, marked)[4].rows)).toEqual(['Beta auto', 'Zeta auto', 'Water', 'Alpha']);
    expect(buildSections(data, { key: 'label', dir: 'asc' }, true).map((s) => s.id)).toEqual(['one_time_income', 'one_time_expense']);
  });

  it('reads the stored sort, turns the active key around and writes the arrow on it', () => {
    expect(readSort(null)).toEqual({ key: 'label', dir: 'asc' });
    expect(readSort('{"key":"amount","dir":"desc"}')).toEqual({ key: 'amount', dir: 'desc' });
    expect(readSort('{"key":"date","dir":"asc"}')).toEqual({ key: 'label', dir: 'asc' });
    expect(readSort('not json')).toEqual({ key: 'label', dir: 'asc' });
    expect(nextSort({ key: 'label', dir: 'asc' }, 'label')).toEqual({ key: 'label', dir: 'desc' });
    expect(nextSort({ key: 'label', dir: 'desc' }, 'label')).toEqual({ key: 'label', dir: 'asc' });
    expect(nextSort({ key: 'label', dir: 'desc' }, 'amount')).toEqual({ key: 'amount', dir: 'asc' });
    expect(['label', 'amount'].map((k) => sortButtonText({ key: 'amount', dir: 'desc' }, k as 'label'))).toEqual(['A-Z ', '$ ↓']);
  });
});
