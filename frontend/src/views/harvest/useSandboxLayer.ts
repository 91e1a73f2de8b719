// One sandbox's own rows, for its editor: its stops of live income and
// expenses and its own streams and expenses. Every change reads the four
// lists again, then tells the view, which reloads and projects again.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Api } from '../../api';
import { asList, type Id, type SandboxBill, type SandboxBillStop, type SandboxCutoff, type SandboxStream } from '../../answers';
import { plainError } from '../../format/errors';
import { useApp } from '../../store/AppProvider';

export interface Layer {
  streams: SandboxStream[];
  bills: SandboxBill[];
  cutoffs: SandboxCutoff[];
  stops: SandboxBillStop[];
}

export interface Removal {
  // The item, as the question and the notification name it.
  what: string;
  // What follows from removing it, when that needs saying.
  after?: string;
  call: () => Promise<unknown>;
}

const emptyLayer: Layer = { streams: [], bills: [], cutoffs: [], stops: [] };

type Arg<F extends (...args: never[]) => unknown, N extends number> = Parameters<F>[N];

// What the editor's sections and forms write into one sandbox: a stream or
// an expense created (no id) or updated, a stop added, and each removal.
function layerWrites(id: Id) {
  return {
    saveStream: (streamId: Id | null, body: Arg<typeof Api.createSandboxStream, 1> & Arg<typeof Api.updateSandboxStream, 2>) =>
      streamId === null ? Api.createSandboxStream(id, body) : Api.updateSandboxStream(id, streamId, body),
    saveBill: (billId: Id | null, body: Arg<typeof Api.createSandboxBill, 1> & Arg<typeof Api.updateSandboxBill, 2>) =>
      billId === null ? Api.createSandboxBill(id, body) : Api.updateSandboxBill(id, billId, body),
    stopStream: (streamId: Id, month: string) => Api.createSandboxCutoff(id, { income_stream_id: streamId, cutoff_month: month }),
    stopBill: (billId: Id, month: string) => Api.createSandboxBillStop(id, { bill_id: billId, stop_month: month }),
    removeStreamStop: (streamId: Id) => Api.deleteSandboxCutoff(id, streamId),
    removeBillStop: (billId: Id) => Api.deleteSandboxBillStop(id, billId),
    removeStream: (streamId: Id) => Api.deleteSandboxStream(id, streamId),
    removeBill: (billId: Id) => Api.deleteSandboxBill(id, billId),
  };
}

export type LayerWrites = ReturnType<typeof layerWrites>;

export function useSandboxLayer(id: Id, onChange: () => void) {
  const [layer, setLayer] = useState<Layer>(emptyLayer);
  const loads = useRef(0);

  const load = useCallback(async () => {
    const run = ++loads.current;
    const [streams, bills, cutoffs, stops] = await Promise.all([
      Api.listSandboxStreams(id), Api.listSandboxBills(id), Api.listSandboxCutoffs(id), Api.listSandboxBillStops(id),
    ]);
    // A slower, older load never overwrites a newer one.
    if (run !== loads.current) return;
    setLayer({
      streams: asList(streams), bills: asList(bills), cutoffs: asList(cutoffs), stops: asList(stops),
    });
  }, [id]);

  useEffect(() => {
    load().catch(() => undefined);
    // Answers that arrive after the editor is gone are dropped.
    return () => {
      loads.current++;
    };
  }, [load]);

  const changed = useCallback(async () => {
    await load().catch(() => undefined);
    onChange();
  }, [load, onChange]);

  const writes = useMemo(() => layerWrites(id), [id]);

  return { layer, changed, writes };
}

// A removal is asked about first, naming what goes; afterwards the
// notification says what went, or why it did not (the lists are read again
// either way, so a row already gone elsewhere leaves too).
export function useRemoval(changed: () => Promise<void>) {
  const { notify } = useApp();
  const [removing, setRemoving] = useState<Removal | null>(null);
  const remove = (removal: Removal) => {
    setRemoving(null);
    removal.call().then(
      () => {
        notify(`Removed ${removal.what} from this scenario`);
        return changed();
      },
      (e: unknown) => {
        notify(`Could not remove ${removal.what}: ${plainError(e)}`, 'error');
        return changed();
      },
    );
  };
  return { removing, setRemoving, remove };
}
