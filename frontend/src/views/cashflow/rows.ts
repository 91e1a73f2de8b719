// The month checklist's rows apart from React: one row per item of the
// answer, the event type a row is ticked under, the amount it shows and the
// texts of its tick.
import type {
  ChecklistBill, ChecklistIncome, ChecklistOneTimeExpense, ChecklistOneTimeIncome, ChecklistTransfer, EventType,
  ThisMonth,
} from '../../answers';
import { isFuture, type MonthClass } from './months';

export type ChecklistEntry = ChecklistBill | ChecklistIncome | ChecklistOneTimeIncome | ChecklistOneTimeExpense | ChecklistTransfer;

export type Row =
  // `advice`: what to do after ticking a payment into a card or credit line.
  | { kind: 'bill'; item: ChecklistBill; advice?: string | null }
  | { kind: 'income'; item: ChecklistIncome }
  | { kind: 'one_time_income'; item: ChecklistOneTimeIncome }
  | { kind: 'one_time_expense'; item: ChecklistOneTimeExpense }
  | { kind: 'one_time_transfer'; item: ChecklistTransfer };

// The event type a row is ticked under: its kind, or 'paycheck' for one
// paycheck of a weekly or biweekly stream, whose id may equal another
// stream's.
export const eventTypeOf = (row: Row): EventType =>
  row.kind === 'income' && row.item.original_stream_id != null ? 'paycheck' : row.kind;

export const rowKey = (row: Row) => `${eventTypeOf(row)}:${row.item.id}`;

// The amount a row shows: its `amount`, else its `display_amount`, else its
// `default_amount`, else 0.
export function shownAmount(item: ChecklistEntry): number {
  const { amount, display_amount, default_amount } = item as {
    amount?: number | null; display_amount?: number | null; default_amount?: number | null;
  };
  return amount ?? display_amount ?? default_amount ?? 0;
}

export function allRows(data: ThisMonth): Row[] {
  return [
    ...data.income_streams.map((item): Row => ({ kind: 'income', item })),
    ...data.one_time_income.map((item): Row => ({ kind: 'one_time_income', item })),
    ...data.one_time_expenses.map((item): Row => ({ kind: 'one_time_expense', item })),
    ...data.one_time_transfers.map((item): Row => ({ kind: 'one_time_transfer', item })),
    ...data.bills.map((item): Row => ({ kind: 'bill', item })),
  ];
}

export const isIncomeKind = (kind: Row['kind']) => kind === 'income' || kind === 'one_time_income';
export const isOneTimeKind = (kind: Row['kind']) => kind === 'one_time_income' || kind === 'one_time_expense';

export const sum = (values: readonly number[]) => values.reduce((a, b) => a + b, 0);

export function tickVerb(kind: Row['kind']): string {
  if (isIncomeKind(kind)) return 'received';
  return kind === 'one_time_transfer' ? 'transferred' : 'paid';
}

// The question a tick asks first in a future month.
export function tickQuestion(row: Row): string {
  const label = row.item.label ?? '';
  return row.item.completed
    ? `Remove early completion for "${label}"?`
    : `Mark "${label}" as already ${tickVerb(row.kind)}?`;
}

export function tickTitle(row: Row, cls: MonthClass): string {
  if (isFuture(cls)) return row.item.completed ? 'Remove early completion' : `Mark as already ${tickVerb(row.kind)}`;
  return row.item.completed ? 'Mark incomplete' : 'Mark complete';
}
