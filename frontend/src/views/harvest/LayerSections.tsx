// The four sections of a sandbox's editor, each with its rows: the stops of
// live income and expenses, and the sandbox's own streams and expenses.
import type { ReactNode } from 'react';
import type { Id } from '../../answers';
import { itemSummary, liveLabel, stopText, type HarvestItem } from './harvest';
import type { Panel } from './EditorPanel';
import type { Layer, LayerWrites, Removal } from './useSandboxLayer';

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

export interface LayerSectionsProps {
  // The writes into the sandbox the sections show.
  writes: LayerWrites;
  layer: Layer;
  streamLabels: ReadonlyMap<Id, string>;
  billLabels: ReadonlyMap<Id, string>;
  onPanel: (panel: Panel) => void;
  onRemove: (removal: Removal) => void;
}

export function LayerSections({ writes, layer, streamLabels, billLabels, onPanel: setPanel, onRemove: setRemoving }: LayerSectionsProps) {
  return (
    <>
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
              call: () => writes.removeStreamStop(c.income_stream_id),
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
              call: () => writes.removeBillStop(s.bill_id),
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
            onRemove={() => setRemoving({ what: `"${s.label}"`, call: () => writes.removeStream(s.id) })}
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
            onRemove={() => setRemoving({ what: `"${b.label}"`, call: () => writes.removeBill(b.id) })}
          />
        ))}
      </HarvestSection>
    </>
  );
}
