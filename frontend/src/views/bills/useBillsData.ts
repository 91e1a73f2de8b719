// What Bills reads and writes: the bills' schedule entries (read when the
// view opens and again after a removal) and each save, delete and removal
// with its message. Every other change reloads the store.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Api } from '../../api';
import type { Bill, Id, ScheduleEntry } from '../../answers';
import { groupSchedules } from '../../cards/schedule';
import { plainError } from '../../format/errors';
import { useApp } from '../../store/AppProvider';
import type { BillPatch, NewBillBody } from './billRules';
import { scheduleEntryText } from './ScheduledChanges';

// `close` shuts the form's panel once a save has gone through.
export function useBillsData(close: () => void) {
  const { refreshWorld, notify } = useApp();
  const [entries, setEntries] = useState<ScheduleEntry[]>([]);

  // A failed load leaves the bills without entries.
  const loadEntries = useCallback(async () => {
    try {
      setEntries(await Api.getAllBillSchedules());
    } catch {
      setEntries([]);
    }
  }, []);

  useEffect(() => {
    void loadEntries();
  }, [loadEntries]);

  const schedules = useMemo(() => groupSchedules(entries), [entries]);

  const create = async (body: NewBillBody) => {
    await Api.createBill(body);
    // The bill exists from here on: a failed reload closes the form, so
    // pressing Save again can never add it a second time.
    try {
      await refreshWorld();
    } catch (e) {
      close();
      notify(plainError(e), 'error');
      return;
    }
    notify('Bill added');
    close();
  };

  const update = async (bill: Bill, body: BillPatch) => {
    await Api.updateBill(bill.id, body);
    await refreshWorld();
    notify('Bill updated');
    close();
  };

  // A failed delete or removal says so in a message.
  const remove = async (bill: Bill) => {
    try {
      await Api.deleteBill(bill.id);
      await refreshWorld();
      notify('Bill deleted');
    } catch (e) {
      notify(plainError(e), 'error');
    }
  };

  const removeEntry = async (entry: ScheduleEntry) => {
    try {
      await Api.deleteScheduleEntry(entry.id);
      await loadEntries();
      refreshWorld().catch(() => undefined);
      notify(`Removed the scheduled change "${scheduleEntryText(entry)}"`);
    } catch (e) {
      notify(`Could not remove the scheduled change "${scheduleEntryText(entry)}": ${plainError(e)}`, 'error');
    }
  };

  return { schedules, create, update, remove, removeEntry };
}

// A seasonal bill's stored amounts by calendar month (1-12), handed to
// `loaded` once they are read (a failed read hands nothing), and the writes
// of one month's amount.
export function useSeasonalOverrides(billId: Id, loaded: (byMonth: Record<number, string>) => void) {
  const { notify } = useApp();
  const latestLoaded = useRef(loaded);
  latestLoaded.current = loaded;
  useEffect(() => {
    let live = true;
    Api.listOverrides(billId)
      .then((rows) => {
        if (!live) return;
        const byMonth: Record<number, string> = {};
        for (const r of rows) byMonth[r.month_number] = String(r.amount);
        latestLoaded.current(byMonth);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [billId]);
  // Each write says so once done, naming the month (`name`).
  return {
    remove: async (month: number, name: string) => {
      await Api.deleteOverride(billId, month);
      notify(`${name} override removed`);
    },
    save: async (month: number, name: string, amount: number) => {
      const row = await Api.upsertOverride(billId, month, { amount });
      notify(`${name} override saved`);
      return row;
    },
  };
}
