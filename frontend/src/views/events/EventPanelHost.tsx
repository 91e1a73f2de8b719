// The side panel of Events: the form of the panel's kind, for a new row or
// for the one being edited, saved through its kind's create or update.
import type { Account, Sandbox } from '../../answers';
import { SlidePanel } from '../../widgets/overlays';
import { eventKinds, type EventPanel } from './eventKinds';
import { MilestoneForm } from './MilestoneForm';
import { OneTimeEventForm } from './OneTimeEventForm';
import { TransferForm } from './TransferForm';
import type { EventWrites } from './useEventLists';

export interface EventPanelHostProps {
  panel: EventPanel;
  accounts: readonly Account[];
  sandboxes: readonly Sandbox[];
  writes: EventWrites;
  // Writes the form's body with the command given, then closes the panel.
  onSave: (panel: EventPanel, write: () => Promise<unknown>) => Promise<void>;
  onClose: () => void;
}

export function EventPanelHost({ panel, accounts, sandboxes, writes, onSave, onClose }: EventPanelHostProps) {
  const kind = eventKinds[panel.kind];
  return (
    <SlidePanel title={panel.item ? kind.editTitle : kind.newTitle} onClose={onClose} adds={!panel.item}>
      <EventForm panel={panel} accounts={accounts} sandboxes={sandboxes} writes={writes} onSave={onSave} onClose={onClose} />
    </SlidePanel>
  );
}

function EventForm({ panel, accounts, sandboxes, writes, onSave, onClose: cancel }: EventPanelHostProps) {
  const save = (write: () => Promise<unknown>) => onSave(panel, write);
  const shared = { accounts, sandboxes, onCancel: cancel };
  switch (panel.kind) {
    case 'income': {
      const { item } = panel;
      return item ? (
        <OneTimeEventForm kind="income" initial={item} {...shared}
          onSave={(body) => save(() => writes.income.update(item.id, body))} />
      ) : (
        <OneTimeEventForm kind="income" initial={null} {...shared} onSave={(body) => save(() => writes.income.create(body))} />
      );
    }
    case 'expense': {
      const { item } = panel;
      return item ? (
        <OneTimeEventForm kind="expense" initial={item} {...shared}
          onSave={(body) => save(() => writes.expense.update(item.id, body))} />
      ) : (
        <OneTimeEventForm kind="expense" initial={null} {...shared} onSave={(body) => save(() => writes.expense.create(body))} />
      );
    }
    case 'transfer': {
      const { item } = panel;
      return item ? (
        <TransferForm initial={item} {...shared} onSave={(body) => save(() => writes.transfer.update(item.id, body))} />
      ) : (
        <TransferForm initial={null} {...shared} onSave={(body) => save(() => writes.transfer.create(body))} />
      );
    }
    case 'milestone': {
      const { item } = panel;
      return item ? (
        <MilestoneForm initial={item} sandboxes={sandboxes} onCancel={cancel}
          onSave={(body) => save(() => writes.milestone.update(item.id, body))} />
      ) : (
        <MilestoneForm initial={null} sandboxes={sandboxes} onCancel={cancel} onSave={(body) => save(() => writes.milestone.create(body))} />
      );
    }
  }
}
