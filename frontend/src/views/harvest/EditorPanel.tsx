// The side panel of a sandbox's editor: the form that adds or edits a stop
// of live income or an expense, or one of the sandbox's own streams and
// expenses.
import type { Account, Bill, Id, IncomeStream, SandboxBill, SandboxBillStop, SandboxCutoff, SandboxStream } from '../../answers';
import { toMonthInput } from '../../format/months';
import { SlidePanel } from '../../widgets/overlays';
import { liveLabel } from './harvest';
import { BillStopForm, IncomeCutoffForm, SandboxExpenseForm, SandboxIncomeForm } from './SandboxForms';
import type { LayerWrites } from './useSandboxLayer';

export type Panel =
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

// A stop being edited, as its form shows it: the live item it stops and from when.
function editingStop(itemId: Id, month: string, labels: ReadonlyMap<Id, string>, noun: 'Stream' | 'Bill') {
  return { id: itemId, label: liveLabel(labels, itemId, noun), month: toMonthInput(month) };
}

export interface EditorPanelProps {
  panel: Panel;
  // The writes into the sandbox being edited.
  writes: LayerWrites;
  accounts: readonly Account[];
  liveStreams: readonly IncomeStream[];
  // The live bills a stop can name.
  stoppableBills: readonly Bill[];
  streamLabels: ReadonlyMap<Id, string>;
  billLabels: ReadonlyMap<Id, string>;
  onSaved: () => void;
  onClose: () => void;
}

export function EditorPanel(props: EditorPanelProps) {
  const { panel, writes, accounts, streamLabels, billLabels, onSaved: saved, onClose: close } = props;
  return (
    <SlidePanel title={panelTitles[panel.kind][panel.edit ? 1 : 0]} onClose={close} adds={!panel.edit}>
      {panel.kind === 'cutoff' && (
        <IncomeCutoffForm
          writes={writes}
          items={props.liveStreams}
          editing={panel.edit && editingStop(panel.edit.income_stream_id, panel.edit.effective_month, streamLabels, 'Stream')}
          onSaved={saved}
          onCancel={close}
        />
      )}
      {panel.kind === 'stop' && (
        <BillStopForm
          writes={writes}
          items={props.stoppableBills}
          editing={panel.edit && editingStop(panel.edit.bill_id, panel.edit.effective_month, billLabels, 'Bill')}
          onSaved={saved}
          onCancel={close}
        />
      )}
      {panel.kind === 'stream' && (
        <SandboxIncomeForm writes={writes} stream={panel.edit} accounts={accounts} onSaved={saved} onCancel={close} />
      )}
      {panel.kind === 'bill' && (
        <SandboxExpenseForm writes={writes} bill={panel.edit} accounts={accounts} onSaved={saved} onCancel={close} />
      )}
    </SlidePanel>
  );
}
