import { describe, expect, it } from 'vitest';
import { makeChecklistBill, makeChecklistIncome, makeOneTimeExpense, makeOneTimeIncome, makeTransfer } from '../../testing/checklist';
import { eventTypeOf, rowKey, tickQuestion, tickTitle, type Row } from './rows';

describe('ticking texts', () => {
  it.each([
    [{ kind: 'income', item: makeChecklistIncome({ id: 1, label: 'Pay' }) }, 'Mark "Pay" as already received?', 'Mark as already received'],
    [{ kind: 'one_time_income', item: makeOneTimeIncome({ id: 1, label: 'Gift' }) }, 'Mark "Gift" as already received?', 'Mark as already received'],
    [{ kind: 'one_time_transfer', item: makeTransfer({ id: 1, label: 'Move' }) }, 'Mark "Move" as already transferred?', 'Mark as already transferred'],
    [{ kind: 'bill', item: makeChecklistBill({ id: 1, label: 'Rent' }) }, 'Mark "Rent" as already paid?', 'Mark as already paid'],
    [{ kind: 'one_time_expense', item: makeOneTimeExpense({ id: 1, label: 'Roof' }) }, 'Mark "Roof" as already paid?', 'Mark as already paid'],
    [{ kind: 'bill', item: makeChecklistBill({ id: 1, label: 'Rent', completed: true }) }, 'Remove early completion for "Rent"?', 'Remove early completion'],
  ] as [Row, string, string][])('asks before a future tick: %#', (row, question, title) => {
    expect(tickQuestion(row)).toBe(question);
    expect(tickTitle(row, 'later')).toBe(title);
  });

  it('ticks a paycheck under its own type, apart from the stream with the same id', () => {
    const paycheck: Row = {
      kind: 'income', item: makeChecklistIncome({ id: 12, label: 'Salary — Paycheck 2', frequency: 'biweekly', original_stream_id: 1 }),
    };
    const stream: Row = { kind: 'income', item: makeChecklistIncome({ id: 12, label: 'Pension' }) };
    expect([eventTypeOf(paycheck), eventTypeOf(stream)]).toEqual(['paycheck', 'income']);
    expect([rowKey(paycheck), rowKey(stream)]).toEqual(['paycheck:12', 'income:12']);
  });

  it('titles the current month\'s tick boxes plainly', () => {
    const row: Row = { kind: 'bill', item: makeChecklistBill({ id: 1 }) };
    expect(tickTitle(row, 'current')).toBe('Mark complete');
    expect(tickTitle({ kind: 'bill', item: { ...row.item, completed: true } }, 'current')).toBe('Mark incomplete');
  });
});
