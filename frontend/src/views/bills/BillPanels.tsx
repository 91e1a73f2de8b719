// The side panel Bills has open, one at a time: a bill's form (new or edit),
// its scheduled payment changes, or its seasonal amounts. Each kind keeps
// its own key, so a panel of another kind opens afresh.
import type { Account, Bill, Id, ScheduleEntry } from '../../answers';
import { SlidePanel } from '../../widgets/overlays';
import { BillForm } from './BillForm';
import type { BillPatch, NewBillBody } from './billRules';
import { ScheduledChanges } from './ScheduledChanges';
import { SeasonalAmountsGrid } from './SeasonalAmountsGrid';

export type BillPanel = { kind: 'new' } | { kind: 'edit' | 'schedule' | 'seasonal'; bill: Bill };

export interface BillPanelsProps {
  panel: BillPanel | null;
  accounts: readonly Account[];
  defaultAccountId: Id | null;
  fallback: Id | null | undefined;
  schedules: ReadonlyMap<Id, ScheduleEntry[]>;
  onCreate: (body: NewBillBody) => Promise<void>;
  onUpdate: (bill: Bill, body: BillPatch) => Promise<void>;
  onRemoveEntry: (entry: ScheduleEntry) => void;
  onClose: () => void;
}

export function BillPanels({ panel, accounts, defaultAccountId, fallback, schedules, onCreate, onUpdate, onRemoveEntry, onClose }: BillPanelsProps) {
  switch (panel?.kind) {
    case 'new':
      return (
        <SlidePanel key="new" title="New bill" onClose={onClose} width={520} adds>
          <BillForm accounts={accounts} defaultAccountId={defaultAccountId} fallback={fallback} onSave={onCreate} onCancel={onClose} />
        </SlidePanel>
      );
    case 'edit':
      return (
        <SlidePanel key="edit" title="Edit bill" onClose={onClose} width={520}>
          <BillForm bill={panel.bill} accounts={accounts} defaultAccountId={defaultAccountId} fallback={fallback} onSave={(body) => onUpdate(panel.bill, body)} onCancel={onClose} />
        </SlidePanel>
      );
    case 'schedule':
      return (
        <SlidePanel key="schedule" title={`Scheduled payment changes — ${panel.bill.label}`} onClose={onClose} width={480}>
          <ScheduledChanges bill={panel.bill} entries={schedules.get(panel.bill.id) ?? []} onRemove={onRemoveEntry} />
        </SlidePanel>
      );
    case 'seasonal':
      return (
        <SlidePanel key="seasonal" title={`Seasonal amounts — ${panel.bill.label}`} onClose={onClose}>
          <SeasonalAmountsGrid bill={panel.bill} onClose={onClose} />
        </SlidePanel>
      );
    default:
      return null;
  }
}
