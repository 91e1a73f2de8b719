// Income's side panels (a stream's form, its adjustments, a new adjustment)
// and the deletion question, as the view's actions have them open. Each kind
// of panel is a layer of its own (keyed), so going from a stream's
// adjustments to a new one closes the one layer and opens the other.
import type { Account, Sandbox } from '../../answers';
import { ConfirmDialog, SlidePanel } from '../../widgets/overlays';
import { AdjustmentForm } from './AdjustmentForm';
import { AdjustmentsList } from './AdjustmentsList';
import { IncomeStreamForm } from './IncomeStreamForm';
import type { IncomeActions, IncomePanel, PendingDelete } from './useIncomeActions';

export interface IncomePanelsProps {
  panel: IncomePanel;
  actions: IncomeActions;
  scenarioId: number | null;
  accounts: readonly Account[];
  sandboxes: readonly Sandbox[];
}

export function IncomePanels({ panel, actions, scenarioId, accounts, sandboxes }: IncomePanelsProps) {
  const { setPanel, closePanel } = actions;
  if (panel.kind === 'stream') {
    const { stream } = panel;
    const shared = { scenarioId, accounts, onCancel: closePanel };
    return (
      <SlidePanel key="stream" title={stream ? 'Edit income stream' : 'New income stream'} onClose={closePanel} adds={!stream}>
        {stream ? (
          <IncomeStreamForm initial={stream} {...shared} onSave={(body) => actions.updateStream(stream, body)} />
        ) : (
          <IncomeStreamForm initial={null} {...shared} onSave={actions.createStream} />
        )}
      </SlidePanel>
    );
  }
  if (panel.kind === 'adjustments') {
    return (
      <SlidePanel key="adjustments" title={`Adjustments — ${panel.stream.label}`} width={520} onClose={closePanel}>
        <AdjustmentsList
          adjustments={panel.adjustments}
          frequency={panel.stream.frequency}
          onAdd={() => setPanel({ ...panel, kind: 'new-adjustment' })}
          onDelete={(adjustment) => actions.setPending({ kind: 'adjustment', stream: panel.stream, adjustment })}
        />
      </SlidePanel>
    );
  }
  return (
    <SlidePanel key="new-adjustment" title="New adjustment" onClose={closePanel} adds>
      <AdjustmentForm
        streamId={panel.stream.id}
        streamAmount={panel.stream.amount}
        frequency={panel.stream.frequency}
        adjustments={panel.adjustments}
        sandboxes={sandboxes}
        onSave={actions.saveAdjustment}
        onCancel={closePanel}
      />
    </SlidePanel>
  );
}

export function DeleteQuestion({ pending, actions }: { pending: PendingDelete; actions: IncomeActions }) {
  return (
    <ConfirmDialog
      message={
        pending.kind === 'stream' ? (
          <>Delete "{pending.stream.label}"?<br />All adjustments will also be deleted.</>
        ) : (
          'Delete this adjustment?'
        )
      }
      onConfirm={() => void actions.confirmDelete()}
      onCancel={() => actions.setPending(null)}
    />
  );
}
