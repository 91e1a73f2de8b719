// What Cash Flow's editors read and write. The editors draw the month's item
// and check what is typed; every call they make to the back end is here, so
// that a form holds no request of its own.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Api } from '../../../api';
import type { ChecklistBill, Id, IncomeStream, SpendingEntry } from '../../../answers';
export { useModeSwitchLoss } from '../../../cards/useModeSwitchLoss';

type OneTimeKind = 'income' | 'expense';
type Body<F extends (...args: never[]) => unknown, N extends number> = Parameters<F>[N];

// The writes, one name each. A label is sent only when it changed.
const editorWrites = {
  renameBill: async (bill: Pick<ChecklistBill, 'id' | 'label'>, label: string) => {
    if (label !== bill.label) await Api.updateBill(bill.id, { label });
  },
  setMonthOverride: Api.setMonthOverride,
  createScheduleEntry: Api.createScheduleEntry,
  deleteBill: Api.deleteBill,
  renameStream: async (stream: Pick<IncomeStream, 'id' | 'label'>, label: string) => {
    if (label !== stream.label) await Api.updateIncomeStream(stream.id, { label });
  },
  deleteIncomeStream: Api.deleteIncomeStream,
  createOneTime: (kind: OneTimeKind, body: Body<typeof Api.createOneTimeIncome, 0> & Body<typeof Api.createOneTimeExpense, 0>) =>
    kind === 'income' ? Api.createOneTimeIncome(body) : Api.createOneTimeExpense(body),
  updateOneTime: (kind: OneTimeKind, id: Id, body: Body<typeof Api.updateOneTimeIncome, 1> & Body<typeof Api.updateOneTimeExpense, 1>) =>
    kind === 'income' ? Api.updateOneTimeIncome(id, body) : Api.updateOneTimeExpense(id, body),
  deleteOneTime: (kind: OneTimeKind, id: Id) =>
    kind === 'income' ? Api.deleteOneTimeIncome(id) : Api.deleteOneTimeExpense(id),
  setCardMode: Api.ccSetMode,
  createTransfer: Api.createOneTimeTransfer,
  updateTransfer: Api.updateOneTimeTransfer,
  deleteTransfer: Api.deleteOneTimeTransfer,
};

export type EditorWrites = typeof editorWrites;

export function useEditorWrites(): EditorWrites {
  return editorWrites;
}

// The income stream behind a checklist entry, once the list answers (null
// until then, or when it is not there); `found` hears it once.
export function useEntryStream(streamId: Id, found: (stream: IncomeStream) => void): IncomeStream | null {
  const [stream, setStream] = useState<IncomeStream | null>(null);
  const latestFound = useRef(found);
  latestFound.current = found;
  useEffect(() => {
    let live = true;
    void Api.listAllIncomeStreams().then((streams) => {
      const match = streams.find((s) => s.id === streamId);
      if (live && match) {
        setStream(match);
        latestFound.current(match);
      }
    }, () => undefined);
    return () => {
      live = false;
    };
  }, [streamId]);
  return stream;
}

// An envelope bill's spending entries of the month, with the writes that
// change them; `reload` reads them again (a failed read keeps the list).
export function useSpendingEntries(billId: Id, monthKey: string) {
  const [entries, setEntries] = useState<SpendingEntry[]>([]);
  const reload = useCallback(async () => {
    setEntries(await Api.listSpending(billId, monthKey));
  }, [billId, monthKey]);
  const add = (body: Body<typeof Api.createSpending, 1>) => Api.createSpending(billId, body);
  const remove = (entryId: Id) => Api.deleteSpending(billId, entryId);
  return { entries, reload, add, remove };
}
