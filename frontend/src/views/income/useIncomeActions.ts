// What Income's writes do: the open panel (a stream's form, its adjustments,
// a new adjustment), the deletion asked about, and the saves and deletions.
// Every change reloads the list and projects again without waiting for it.
import { useState } from 'react';
import { Api, type Body } from '../../api';
import type { IncomeAdjustment, IncomeStream } from '../../answers';
import { plainError } from '../../format/errors';
import { useApp } from '../../store/AppProvider';

export type IncomePanel =
  | { kind: 'stream'; stream: IncomeStream | null }
  | { kind: 'adjustments'; stream: IncomeStream; adjustments: IncomeAdjustment[] }
  | { kind: 'new-adjustment'; stream: IncomeStream; adjustments: IncomeAdjustment[] };

export type PendingDelete =
  | { kind: 'stream'; stream: IncomeStream }
  | { kind: 'adjustment'; stream: IncomeStream; adjustment: IncomeAdjustment };

export function useIncomeActions(reload: () => Promise<void>) {
  const { runProjection, notify } = useApp();
  const [panel, setPanel] = useState<IncomePanel | null>(null);
  const [pending, setPending] = useState<PendingDelete | null>(null);
  const closePanel = () => setPanel(null);

  const changed = async (message: string) => {
    await reload();
    void runProjection();
    notify(message);
  };

  const saveStream = async (write: () => Promise<unknown>, editing: boolean) => {
    await write();
    setPanel(null);
    await changed(editing ? 'Income stream updated' : 'Income stream added');
  };
  const createStream = (body: Body<'create_income_stream'>) => saveStream(() => Api.createIncomeStream(body), false);
  const updateStream = (stream: IncomeStream, body: Body<'update_income_stream'>) =>
    saveStream(() => Api.updateIncomeStream(stream.id, body), true);

  const openAdjustments = async (stream: IncomeStream) => {
    try {
      const adjustments = await Api.listAdjustments(stream.id);
      setPanel({ kind: 'adjustments', stream, adjustments });
    } catch {
      // no message for a failed load
    }
  };

  // The panel closes after the save, so the stream's adjustments are loaded
  // afresh when it is opened again.
  const saveAdjustment = async (body: Body<'create_income_adjustment'>) => {
    await Api.createAdjustment(body);
    setPanel(null);
    void runProjection();
    notify('Adjustment saved');
  };

  const removeAdjustment = async (stream: IncomeStream, adjustment: IncomeAdjustment) => {
    await Api.deleteAdjustment(adjustment.id);
    const adjustments = await Api.listAdjustments(stream.id);
    setPanel((cur) => (cur?.kind === 'adjustments' && cur.stream.id === stream.id ? { ...cur, adjustments } : cur));
    void runProjection();
    notify('Adjustment deleted');
  };

  const confirmDelete = async () => {
    const p = pending;
    setPending(null);
    if (!p) return;
    try {
      if (p.kind === 'stream') {
        await Api.deleteIncomeStream(p.stream.id);
        await changed('Stream deleted');
      } else {
        await removeAdjustment(p.stream, p.adjustment);
      }
    } catch (e) {
      notify(plainError(e), 'error');
    }
  };

  return {
    panel, setPanel, closePanel, pending, setPending,
    createStream, updateStream, openAdjustments, saveAdjustment, confirmDelete,
  };
}

export type IncomeActions = ReturnType<typeof useIncomeActions>;
