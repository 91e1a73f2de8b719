// The editor of one sandbox: its stops of live income and expenses and its
// own streams and expenses, each section with its panel. Built afresh for
// each sandbox; every change reloads the four lists here, then tells the
// view, which reloads and projects again.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Api } from '../../api';
import {
  asList, type Account, type Bill, type IncomeStream, type Sandbox, type SandboxBill, type SandboxBillStop,
  type SandboxCutoff, type SandboxStream,
} from '../../answers';
import { toMonthInput } from '../../format/months';
import { ConfirmDialog, SlidePanel } from '../../widgets/overlays';
import { plainError } from '../../format/errors';
import { useApp } from '../../store/AppProvider';
import { itemSummary, liveLabel, stopText, type HarvestItem } from './harvest';
import { BillStopForm, IncomeCutoffForm, SandboxExpenseForm, SandboxIncomeForm } from './SandboxForms';

export function HarvestSection({ title, hint, onAdd, children }: {
  title: string; hint: string; onAdd: () => void; children: ReactNode;
}) {
  return (
    <section className="harvest-section">
      <header className="harvest-section-head">
        <h3 className="harvest-section-title">{title}</h3>
        <button type="button" className="btn btn-ghost btn-sm" onClick={onAdd}>+ Add</button>
      </header>
      <p className="harvest-section-hint">{hint}</p>
      <div className="harvest-rows">{children}</div>
    </section>
  );
}

// Each button is named with its row's item, for a screen reader's list of
// buttons.
function RowActions({ name, onEdit, onRemove }: { name: string; onEdit: () => void; onRemove: () => void }) {
  return (
    <span className="harvest-row-actions">
      <button type="button" className="icon-button" aria-label={`Edit ${name}`} title="Edit" onClick={onEdit}>✎</button>
      <button type="button" className="icon-button harvest-remove" aria-label={`Remove ${name}`} title="Remove" onClick={onRemove}>
        ×
      </button>
    </span>
  );
}

export function HarvestItemRow({ entry, onEdit, onRemove }: { entry: HarvestItem; onEdit: () => void; onRemove: () => void }) {
  return (
    <div className="harvest-row">
      <div className="harvest-row-main">
        <div className="harvest-row-label">{entry.item.label}</div>
        <div className="harvest-row-detail mono">{itemSummary(entry)}</div>
      </div>
      <RowActions name={entry.item.label} onEdit={onEdit} onRemove={onRemove} />
    </div>
  );
}

function StopRow({ label, month, onEdit, onRemove }: { label: string; month: string; onEdit: () => void; onRemove: () => void }) {
  return (
    <div className="harvest-row">
      <div className="harvest-row-main">
        <div className="harvest-row-label">{label}</div>
        <div className="harvest-row-detail">{stopText(month)}</div>
      </div>
      <RowActions name={`the stop of ${label}`} onEdit={onEdit} onRemove={onRemove} />
    </div>
  );
}

type Panel =
  | { kind: 'cutoff'; edit: SandboxCutoff | null }
  | { kind: 'stop'; edit: SandboxBillStop | null }
  | { kind: 'stream'; edit: SandboxStream | null }
  | { kind: 'bill'; edit: SandboxBill | null };

const panelTitles: Record<Panel['kind'], [add: string, edit: string]> = {
  cutoff: ['Stop income stream', 'Edit income stop'],
  stop: ['Stop expense', 'Edit expense stop'],
  stream: ['Add income stream', 'Edit income stream'],
  bill: ['Add expense', 'Edit expense'],
};

interface Layer {
  streams: SandboxStream[];
  bills: SandboxBill[];
  cutoffs: SandboxCutoff[];
  stops: SandboxBillStop[];
}

interface Removal {
  // The item, as the question and the notification name it.
  what: string;
  // What follows from removing it, when that needs saying.
  after?: string;
  call: () => Promise<unknown>;
}

const emptyLayer: Layer = { streams: [], bills: [], cutoffs: [], stops: [] };

export interface SandboxEditorProps {
  sandbox: Sandbox;
  accounts: readonly Account[];
  liveStreams: readonly IncomeStream[];
  liveBills: readonly Bill[];
  onChange: () => void;
}

export function SandboxEditor({ sandbox, accounts, liveStreams, liveBills, onChange }: SandboxEditorProps) {
  const id = sandbox.id;
  const [layer, setLayer] = useState<Layer>(emptyLayer);
  const [panel, setPanel] = useState<Panel | null>(null);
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

  // A removal is asked about first, naming what goes; afterwards the
  // notification says what went, or why it did not (the lists are read
  // again either way, so a row already gone elsewhere leaves too).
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

  const streamLabels = useMemo(() => new Map(liveStreams.map((s) => [s.id, s.label])), [liveStreams]);
  const billLabels = useMemo(() => new Map(liveBills.map((b) => [b.id, b.label])), [liveBills]);
  const stoppableBills = useMemo(() => liveBills.filter((b) => !b.is_auto_generated), [liveBills]);

  const close = () => setPanel(null);
  const saved = () => {
    setPanel(null);
    void changed();
  };

  return (
    <div className="harvest-editor">
      <HarvestSection
        title="Stop existing income"
        hint="Zero out an income stream from a future date."
        onAdd={() => setPanel({ kind: 'cutoff', edit: null })}
      >
        {layer.cutoffs.map((c) => (
          <StopRow
            key={c.id}
            label={liveLabel(streamLabels, c.income_stream_id, 'Stream')}
            month={c.effective_month}
            onEdit={() => setPanel({ kind: 'cutoff', edit: c })}
            onRemove={() => setRemoving({
              what: `the stop of "${liveLabel(streamLabels, c.income_stream_id, 'Stream')}"`,
              after: 'The income then runs on here as in your live forecast.',
              call: () => Api.deleteSandboxCutoff(id, c.income_stream_id),
            })}
          />
        ))}
      </HarvestSection>
      <HarvestSection
        title="Stop existing expenses"
        hint="Zero out a recurring expense from a future date."
        onAdd={() => setPanel({ kind: 'stop', edit: null })}
      >
        {layer.stops.map((s) => (
          <StopRow
            key={s.id}
            label={liveLabel(billLabels, s.bill_id, 'Bill')}
            month={s.effective_month}
            onEdit={() => setPanel({ kind: 'stop', edit: s })}
            onRemove={() => setRemoving({
              what: `the stop of "${liveLabel(billLabels, s.bill_id, 'Bill')}"`,
              after: 'The expense then runs on here as in your live forecast.',
              call: () => Api.deleteSandboxBillStop(id, s.bill_id),
            })}
          />
        ))}
      </HarvestSection>
      <HarvestSection
        title="Add new income"
        hint="Pension, Social Security, part-time work."
        onAdd={() => setPanel({ kind: 'stream', edit: null })}
      >
        {layer.streams.map((s) => (
          <HarvestItemRow
            key={s.id}
            entry={{ kind: 'stream', item: s }}
            onEdit={() => setPanel({ kind: 'stream', edit: s })}
            onRemove={() => setRemoving({ what: `"${s.label}"`, call: () => Api.deleteSandboxStream(id, s.id) })}
          />
        ))}
      </HarvestSection>
      <HarvestSection
        title="Add new expenses"
        hint="Medicare, HOA, long-term care insurance."
        onAdd={() => setPanel({ kind: 'bill', edit: null })}
      >
        {layer.bills.map((b) => (
          <HarvestItemRow
            key={b.id}
            entry={{ kind: 'bill', item: b }}
            onEdit={() => setPanel({ kind: 'bill', edit: b })}
            onRemove={() => setRemoving({ what: `"${b.label}"`, call: () => Api.deleteSandboxBill(id, b.id) })}
          />
        ))}
      </HarvestSection>

      {removing && (
        <ConfirmDialog
          message={`Remove ${removing.what} from this scenario?${removing.after ? ` ${removing.after}` : ''}`}
          confirmLabel="Remove"
          onCancel={() => setRemoving(null)}
          onConfirm={() => remove(removing)}
        />
      )}
      {panel && (
        <SlidePanel title={panelTitles[panel.kind][panel.edit ? 1 : 0]} onClose={close}>
          {panel.kind === 'cutoff' && (
            <IncomeCutoffForm
              sandboxId={id}
              items={liveStreams}
              editing={panel.edit && {
                id: panel.edit.income_stream_id,
                label: liveLabel(streamLabels, panel.edit.income_stream_id, 'Stream'),
                month: toMonthInput(panel.edit.effective_month),
              }}
              onSaved={saved}
              onCancel={close}
            />
          )}
          {panel.kind === 'stop' && (
            <BillStopForm
              sandboxId={id}
              items={stoppableBills}
              editing={panel.edit && {
                id: panel.edit.bill_id,
                label: liveLabel(billLabels, panel.edit.bill_id, 'Bill'),
                month: toMonthInput(panel.edit.effective_month),
              }}
              onSaved={saved}
              onCancel={close}
            />
          )}
          {panel.kind === 'stream' && (
            <SandboxIncomeForm sandboxId={id} stream={panel.edit} accounts={accounts} onSaved={saved} onCancel={close} />
          )}
          {panel.kind === 'bill' && (
            <SandboxExpenseForm sandboxId={id} bill={panel.edit} accounts={accounts} onSaved={saved} onCancel={close} />
          )}
        </SlidePanel>
      )}
    </div>
  );
}
