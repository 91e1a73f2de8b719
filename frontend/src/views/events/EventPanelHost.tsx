// The side panel of Events: the form of the panel's kind, for a new row or
// for the one being edited, saved through its kind's create or update.
import { Api } from '../../api';
import type { Account, Sandbox } from '../../answers';
import { SlidePanel } from '../../widgets/overlays';
import { eventKinds, type EventPanel } from './eventKinds';
import { MilestoneForm } from './MilestoneForm';
import { OneTimeEventForm } from './OneTimeEventForm';
import { TransferForm } from './TransferForm';

export interface EventPanelHostProps {
  panel: EventPanel;
  accounts: readonly Account[];
  sandboxes: readonly Sandbox[];
  // Writes the form's body with the command given, then closes the panel.
  onSave: (panel: EventPanel, write: () => Promise<unknown>) => Promise<void>;
  onClose: () => void;
}

export function EventPanelHost({ panel, accounts, sandboxes, onSave, onClose }: EventPanelHostProps) {
  const kind = eventKinds[panel.kind];
  return (
    <SlidePanel title={panel.item ? kind.editTitle : kind.newTitle} onClose={onClose}>
      <EventForm panel={panel} accounts={accounts} sandboxes={sandboxes} onSave={onSave} onClose={onClose} />
    </SlidePanel>
  );
}

function EventForm({ panel, accounts, sandboxes, onSave, onClose: cancel }: EventPanelHostProps) {
  const save = (write: () => Promise<unknown>) => onSave(panel, write);
  const shared = { accounts, sandboxes, onCancel: cancel };
  switch (panel.kind) {
    case 'income': {
      const { item } = panel;
      return item ? (
        <OneTimeEventForm kind="income" initial={item} {...shared}
          onSave={(body) => save(() => Api.updateOneTimeIncome(item.id, body))} />
      ) : (
        <OneTimeEventForm kind="income" initial={null} {...shared} onSave={(body) => save(() => Api.createOneTimeIncome(body))} />
      );
    }
    case 'expense': {
      const { item } = panel;
      return item ? (
        <OneTimeEventForm kind="expense" initial={item} {...shared}
          onSave={(body) => save(() => Api.updateOneTimeExpense(item.id, body))} />
      ) : (
        <OneTimeEventForm kind="expense" initial={null} {...shared} onSave={(body) => save(() => Api.createOneTimeExpense(body))} />
      );
    }
    case 'transfer': {
      const { item } = panel;
      return item ? (
        <TransferForm initial={item} {...shared} onSave={(body) => save(() => Api.updateOneTimeTransfer(item.id, body))} />
      ) : (
        <TransferForm initial={null} {...shared} onSave={(body) => save(() => Api.createOneTimeTransfer(body))} />
      );
    }
    case 'milestone': {
      const { item } = panel;
      return item ? (
        <MilestoneForm initial={item} sandboxes={sandboxes} onCancel={cancel}
          onSave={(body) => save(() => Api.updateMilestone(item.id, body))} />
      ) : (
        <MilestoneForm initial={null} sandboxes={sandboxes} onCancel={cancel} onSave={(body) => save(() => Api.createMilestone(body))} />
      );
    }
  }
}
