// The editor of one sandbox: its stops of live income and expenses and its
// own streams and expenses, each section with its panel. Built afresh for
// each sandbox; every change reloads the four lists here, then tells the
// view, which reloads and projects again.
import { useMemo, useState } from 'react';
import type { Account, Bill, IncomeStream, Sandbox } from '../../answers';
import { ConfirmDialog } from '../../widgets/overlays';
import { EditorPanel, type Panel } from './EditorPanel';
import { LayerSections } from './LayerSections';
import { useRemoval, useSandboxLayer } from './useSandboxLayer';

export interface SandboxEditorProps {
  sandbox: Sandbox;
  accounts: readonly Account[];
  liveStreams: readonly IncomeStream[];
  liveBills: readonly Bill[];
  onChange: () => void;
}

export function SandboxEditor({ sandbox, accounts, liveStreams, liveBills, onChange }: SandboxEditorProps) {
  const id = sandbox.id;
  const { layer, changed, writes } = useSandboxLayer(id, onChange);
  const [panel, setPanel] = useState<Panel | null>(null);
  const { removing, setRemoving, remove } = useRemoval(changed);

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
      <LayerSections
        writes={writes}
        layer={layer}
        streamLabels={streamLabels}
        billLabels={billLabels}
        onPanel={setPanel}
        onRemove={setRemoving}
      />

      {removing && (
        <ConfirmDialog
          message={`Remove ${removing.what} from this scenario?${removing.after ? ` ${removing.after}` : ''}`}
          confirmLabel="Remove"
          onCancel={() => setRemoving(null)}
          onConfirm={() => remove(removing)}
        />
      )}
      {panel && (
        <EditorPanel
          panel={panel}
          writes={writes}
          accounts={accounts}
          liveStreams={liveStreams}
          stoppableBills={stoppableBills}
          streamLabels={streamLabels}
          billLabels={billLabels}
          onSaved={saved}
          onClose={close}
        />
      )}
    </div>
  );
}
