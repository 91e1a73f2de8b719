// What a row of Cash Flow's checklist does: a tick and its undoing (with the
// question a future month asks first), a card payment's lock, a one-time
// item's deletion, and the busy rows meanwhile. The functions handed to the
// rows keep their identity from one render to the next.
import { useCallback, useRef, useState } from 'react';
import { Api } from '../../api';
import type { ChecklistBill } from '../../answers';
import { useApp } from '../../store/AppProvider';
import { isFuture, type MonthClass } from './months';
import { eventTypeOf, rowKey, type Row } from './rows';

const TICK_FAILED = 'Failed to update — please try again';

export interface ChecklistActionsInput {
  monthKey: string;
  cls: MonthClass;
  reload: () => Promise<void>;
  // After a save or a delete: closes the panel, shows the message, reloads.
  finish: (message?: string) => Promise<void>;
}

export function useChecklistActions({ monthKey, cls, reload, finish }: ChecklistActionsInput) {
  const { runProjection, notify } = useApp();
  const [busyRows, setBusyRows] = useState<ReadonlySet<string>>(() => new Set());
  const [asking, setAsking] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<Row | null>(null);

  const setRowBusy = (key: string, on: boolean) =>
    setBusyRows((rows) => {
      const next = new Set(rows);
      if (on) next.add(key);
      else next.delete(key);
      return next;
    });

  // One call either way: the back end writes, or removes, a card payment's
  // tick and the figure kept with it together.
  const tick = async (row: Row) => {
    const key = rowKey(row);
    setRowBusy(key, true);
    try {
      if (row.item.completed) await Api.markIncomplete(eventTypeOf(row), row.item.id, monthKey);
      else await Api.markComplete(eventTypeOf(row), row.item.id, monthKey);
      await reload();
      // A tick changes what is projected and none of the store's lists.
      void runProjection();
    } catch {
      notify(TICK_FAILED, 'error');
    } finally {
      setRowBusy(key, false);
      setAsking((k) => (k === key ? null : k));
    }
  };

  const toggleLock = async (bill: ChecklistBill) => {
    try {
      await Api.toggleBillLock(bill.id);
    } catch {
      notify(TICK_FAILED, 'error');
      return;
    }
    await reload();
  };

  const removeRow = async (row: Row) => {
    setDeleting(null);
    try {
      if (row.kind === 'one_time_income') await Api.deleteOneTimeIncome(row.item.id);
      else if (row.kind === 'one_time_expense') await Api.deleteOneTimeExpense(row.item.id);
      else return;
    } catch {
      notify(TICK_FAILED, 'error');
      return;
    }
    await finish('Deleted');
  };

  const latest = useRef({ tick, toggleLock, cls });
  latest.current = { tick, toggleLock, cls };
  const onTick = useCallback((row: Row) => {
    if (isFuture(latest.current.cls)) setAsking(rowKey(row));
    else void latest.current.tick(row);
  }, []);
  const onAnswer = useCallback((row: Row, yes: boolean) => (yes ? void latest.current.tick(row) : setAsking(null)), []);
  const onToggleLock = useCallback((row: Row) => row.kind === 'bill' && void latest.current.toggleLock(row.item), []);
  const onDelete = useCallback((row: Row) => setDeleting(row), []);

  return {
    busyRows, asking, setAsking, deleting, setDeleting, removeRow,
    rowActions: { onTick, onAnswer, onToggleLock, onDelete },
  };
}
