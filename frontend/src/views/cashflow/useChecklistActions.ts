// What a row of Cash Flow's checklist does: a tick and its undoing (with the
// question a future month asks first), a card payment's lock, a one-time
// item's deletion, and the busy rows meanwhile. The functions handed to the
// rows keep their identity from one render to the next.
import { useCallback, useRef, useState } from 'react';
import { Api } from '../../api';
import type { ChecklistBill, Id } from '../../answers';
import { useApp } from '../../store/AppProvider';
import {
  PAID_WHEN_TICKED, eventTypeOf, isFuture, keptByTick, paidFigureToKeep, rowKey, type MonthClass, type Row,
} from './cashflow';

const TICK_FAILED = 'Failed to update — please try again';

export interface ChecklistActionsInput {
  monthKey: string;
  cls: MonthClass;
  reload: () => Promise<void>;
  // The bills whose payment the projection computes: a tick keeps the
  // figure such a payment paid.
  computedBills: ReadonlySet<Id>;
  // After a save or a delete: closes the panel, shows the message, reloads.
  finish: (message?: string) => Promise<void>;
}

export function useChecklistActions({ monthKey, cls, reload, finish, computedBills }: ChecklistActionsInput) {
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

  const tick = async (row: Row) => {
    const key = rowKey(row);
    setRowBusy(key, true);
    try {
      // The bill's schedule as stored now (not as the month last read it), so
      // that a person's own amount for the month is never taken for the one
      // a tick kept.
      const bill = row.kind === 'bill' && (row.item.completed || computedBills.has(row.item.id));
      const entries = bill ? (await Api.getAllBillSchedules()).filter((e) => e.bill_id === row.item.id) : undefined;
      if (row.item.completed) {
        const kept = keptByTick(row, entries, monthKey);
        await Api.markIncomplete(eventTypeOf(row), row.item.id, monthKey);
        if (kept !== null) await Api.deleteScheduleEntry(kept);
      } else {
        const paid = paidFigureToKeep(row, computedBills, entries, monthKey);
        const written = paid === null ? null
          : await Api.setMonthOverride({ bill_id: row.item.id, effective_month: monthKey, amount: paid, label: PAID_WHEN_TICKED });
        try {
          await Api.markComplete(eventTypeOf(row), row.item.id, monthKey);
        } catch (e) {
          // Not ticked: the amount kept for the tick would fix the open
          // payment, so it goes again.
          if (written) await Api.deleteScheduleEntry(written.id).catch(() => undefined);
          throw e;
        }
      }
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
