// What Events reads and writes: the four lists, each loaded when the view
// opens and again after a change to one of its rows; a change to a one-time
// item projects again, a milestone change does not (milestones move no
// numbers).
import { useCallback, useEffect, useState } from 'react';
import { plainError } from '../../format/errors';
import { useApp } from '../../store/AppProvider';
import { eventKinds, type EventKind, type EventLists, type EventPanel, type PendingDeletion } from './eventKinds';

// What the panel's forms write, by kind: a new row or an edit of one.
export type EventWrites = { [K in EventKind]: Pick<(typeof eventKinds)[K], 'create' | 'update'> };

// `close` shuts the panel once its save has gone through.
export function useEventLists(close: () => void) {
  const { runProjection, notify } = useApp();
  const [lists, setLists] = useState<EventLists>({ income: null, expense: null, transfer: null, milestone: null });

  const load = useCallback(async (kind: EventKind) => {
    try {
      const rows = await eventKinds[kind].list();
      setLists((l) => ({ ...l, [kind]: rows }));
    } catch {
      // A failed load shows no message.
    }
  }, []);
  useEffect(() => {
    for (const kind of Object.keys(eventKinds) as EventKind[]) void load(kind);
  }, [load]);

  const changed = async (kind: EventKind, message: string) => {
    await load(kind);
    if (eventKinds[kind].projects) void runProjection();
    notify(message);
  };

  // The panel's save: the form's body written by its kind's create or
  // update, then the list reloaded.
  const save = async (panel: EventPanel, write: () => Promise<unknown>) => {
    const k = eventKinds[panel.kind];
    await write();
    close();
    await changed(panel.kind, panel.item ? k.updated : k.added);
  };

  const remove = async (p: PendingDeletion) => {
    try {
      await eventKinds[p.kind].remove(p.id);
      await changed(p.kind, 'Deleted');
    } catch (e) {
      notify(plainError(e), 'error');
    }
  };

  const writes: EventWrites = eventKinds;
  return { lists, writes, save, remove };
}
