// What the Dashboard's account tiles read and write: the bills' schedule
// entries their status lines name, and the quick balance update's balance
// and a pay-in-full card's statement window.
import { useEffect, useRef, useState } from 'react';
import { Api } from '../../api';
import type { Account, Bill, Id, ScheduleEntry, StatementWindow } from '../../answers';
import { paymentBillOf } from '../../cards/modeSwitch';
import { groupSchedules } from '../../cards/schedule';
import { paidThisMonth } from './tiles';

// Grouped by bill, read again whenever the bills change; empty until they
// answer, and when they fail (the tiles then show no schedule entries).
export function useTileSchedules(bills: readonly Bill[]): Map<number, ScheduleEntry[]> {
  const [schedules, setSchedules] = useState<Map<number, ScheduleEntry[]>>(() => new Map());
  useEffect(() => {
    let live = true;
    Api.getAllBillSchedules().then(
      (entries) => {
        if (live && Array.isArray(entries)) setSchedules(groupSchedules(entries));
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [bills]);
  return schedules;
}

// What this month's ticked payments paid, by bill, read again whenever the
// bills or the tiles change; empty until the windows answer, and when one
// fails. Each paying tile's statement window is a small answer that says
// whether its payment is ticked this month and what the tick kept, so the
// month's whole checklist (a megabyte at thousands of bills) is never read
// for the tiles.
export function useTilePaid(tiles: readonly Account[], bills: readonly Bill[]): Map<Id, number> {
  const [paid, setPaid] = useState<Map<Id, number>>(() => new Map());
  const paying = tiles.filter((a) => paymentBillOf(a, bills) !== undefined).map((a) => a.id);
  const payingKey = paying.join();
  useEffect(() => {
    let live = true;
    Promise.all(paying.map((id) => Api.getStatementWindow(id))).then(
      (windows) => {
        if (live) setPaid(paidThisMonth(windows));
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
    // By content: `paying` is built anew every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [bills, payingKey]);
  return paid;
}

// A pay-in-full card's stored statement window, handed to `loaded` once read
// (only while `wanted`; a failed read hands nothing), and the update's writes.
export function useQuickBalance(accountId: Id, wanted: boolean, loaded: (window: StatementWindow) => void) {
  const latestLoaded = useRef(loaded);
  latestLoaded.current = loaded;
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    Api.getStatementWindow(accountId).then(
      (window) => {
        if (live) latestLoaded.current(window);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [accountId, wanted]);
  return {
    updateBalance: (balance: number) => Api.updateBalance(accountId, { current_balance: balance }),
    setStatementWindow: (body: Parameters<typeof Api.setStatementWindow>[1]) => Api.setStatementWindow(accountId, body),
  };
}
