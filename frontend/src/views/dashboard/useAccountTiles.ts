// What the Dashboard's account tiles read and write: the bills' schedule
// entries their status lines name, and the quick balance update's balance
// and a pay-in-full card's statement window.
import { useEffect, useRef } from 'react';
import { Api } from '../../api';
import type { Account, Bill, Id, ScheduleEntry, StatementWindow } from '../../answers';
import { paymentBillOf } from '../../cards/modeSwitch';
import { groupSchedules } from '../../cards/schedule';
import { keptSlot, listRead, useKeptRead } from '../../store/keptRead';
import { paidThisMonth } from './tiles';

const schedulesRead = keptSlot<ScheduleEntry[]>();
const paidRead = keptSlot<StatementWindow[]>();
const noSchedules = new Map<number, ScheduleEntry[]>();
const nonePaid = new Map<Id, number>();

// Grouped by bill, read again whenever the bills change; empty until they
// answer, and when they fail (the tiles then show no schedule entries).
export function useTileSchedules(bills: readonly Bill[]): Map<number, ScheduleEntry[]> {
  return useKeptRead(schedulesRead, '', listRead(Api.getAllBillSchedules), groupSchedules, noSchedules, [bills]);
}

// What this month's ticked payments paid, by bill, read again whenever the
// bills or the tiles change; empty until the windows answer, and when one
// fails. Each paying tile's statement window is a small answer that says
// whether its payment is ticked this month and what the tick kept, so the
// month's whole checklist (a megabyte at thousands of bills) is never read
// for the tiles.
export function useTilePaid(tiles: readonly Account[], bills: readonly Bill[]): Map<Id, number> {
  const paying = tiles.filter((a) => paymentBillOf(a, bills) !== undefined).map((a) => a.id);
  return useKeptRead(
    paidRead,
    paying.join(),
    () => Promise.all(paying.map((id) => Api.getStatementWindow(id))),
    paidThisMonth,
    nonePaid,
    [bills],
  );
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
