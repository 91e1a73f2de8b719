// Events: the one-time items of the forecast (income events, planned
// expenses, transfers) and the milestones. Each kind has its list, form and
// messages (`eventKinds`); what the view reads and writes is
// `useEventLists`'s.
import { useState } from 'react';
import type { ViewProps } from '../../shell/viewProps';
import { useApp } from '../../store/AppProvider';
import { ConfirmDialog } from '../../widgets/overlays';
import type { EventPanel, PendingDeletion } from './eventKinds';
import { EventPanelHost } from './EventPanelHost';
import { EventSections } from './EventSections';
import { useEventLists } from './useEventLists';
import '../../widgets/page.css';
import './events.css';

export function EventsView(_props: ViewProps) {
  const { accounts, sandboxes } = useApp();
  const [panel, setPanel] = useState<EventPanel | null>(null);
  const [pending, setPending] = useState<PendingDeletion | null>(null);
  const close = () => setPanel(null);
  const { lists, writes, save, remove } = useEventLists(close);

  const confirmDelete = () => {
    const p = pending;
    setPending(null);
    if (p) void remove(p);
  };

  return (
    <div className="events-view">
      <EventSections
        lists={lists}
        accounts={accounts}
        sandboxes={sandboxes}
        onAdd={(kind) => setPanel({ kind, item: null })}
        rowHandlers={{ onEdit: setPanel, onDelete: setPending }}
      />

      {panel && <EventPanelHost panel={panel} accounts={accounts} sandboxes={sandboxes} writes={writes} onSave={save} onClose={close} />}
      {pending && (
        <ConfirmDialog
          message={`Delete "${pending.label}"?`}
          onConfirm={confirmDelete}
          onCancel={() => setPending(null)}
        />
      )}
    </div>
  );
}
