// Harvest: what-if sandboxes over the live data, each projected beside the
// live forecast on one chart. The view's data (its sandboxes, the live lists
// the editor needs, the projections) is `useSandboxes`'s; the chart's range
// and pan offset are the Compare Plans card's.
import { useState } from 'react';
import type { Id } from '../../answers';
import { useApp } from '../../store/AppProvider';
import { HelpBlock } from '../../shell/HelpBlock';
import { ConfirmDialog } from '../../widgets/overlays';
import { Spinner } from '../../widgets/Spinner';
import type { ViewProps } from '../../shell/viewProps';
import { CompareCard } from './CompareCard';
import { SandboxEditor } from './SandboxEditor';
import { SandboxSidebar, SandboxTitleBar } from './SandboxList';
import { useSandboxes } from './useSandboxes';
import '../../widgets/page.css';
import './harvest.css';

function HarvestHelp() {
  return (
    <HelpBlock viewKey="harvest">
      <p>
        <strong>Harvest</strong> lets you build "what if" scenarios without touching your live forecast. Create a
        scenario, model changes like stopping income, adding a pension, or new expenses, then compare the chart lines
        side by side.
      </p>
      <p>
        <strong>Stop income</strong> — model retirement or a career change by cutting off a salary at a specific
        month. <strong>Add new income</strong> — layer in Social Security, a pension, or part-time work with its own
        COLA rate. <strong>Stop expenses</strong> / <strong>Add new expenses</strong> work the same way for the bills
        side.
      </p>
      <p>
        Use the <strong>Compare Plans</strong> chart to toggle scenarios on and off. When you've found the future you
        want, make those few changes yourself on the Income, Bills and Events pages, and your Dashboard will follow.
      </p>
    </HelpBlock>
  );
}

export function HarvestView(_: ViewProps) {
  const { accounts, bills } = useApp();
  const data = useSandboxes();
  const { lists, sandboxes, selected, selectedId } = data;
  const [duplicating, setDuplicating] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);

  const select = (id: Id) => {
    if (id !== selectedId) setDuplicating(false);
    data.setSelectedId(id);
  };

  const remove = () => {
    setConfirmDelete(false);
    return data.remove();
  };

  if (lists === null) {
    return (
      <div className="harvest">
        <h1 className="harvest-title">Harvest</h1>
        <Spinner />
      </div>
    );
  }

  return (
    <div className="harvest">
      <header className="harvest-header">
        <h1 className="harvest-title">Harvest</h1>
        <p className="harvest-intro">
          Model your financial future — retirement, career changes, major life events. Each scenario is a what-if:
          nothing here changes your real forecast.
        </p>
      </header>
      <HarvestHelp />

      <CompareCard
        sandboxes={sandboxes}
        selectedId={selectedId}
        chart={data.chart}
        projecting={data.projecting}
        milestones={data.milestones}
      />

      {selected && (
        <SandboxTitleBar
          key={selected.id}
          sandbox={selected}
          onRename={data.rename}
          onDuplicate={data.duplicate}
          onDelete={() => setConfirmDelete(true)}
          duplicating={duplicating}
          setDuplicating={setDuplicating}
        />
      )}

      <div className="harvest-columns">
        <SandboxSidebar
          sandboxes={sandboxes}
          selectedId={selectedId}
          onSelect={select}
          onDuplicate={(id) => {
            select(id);
            setDuplicating(true);
          }}
          onCreate={data.create}
        />
        <div className="harvest-main">
          {selected ? (
            <SandboxEditor
              key={selected.id}
              sandbox={selected}
              accounts={accounts}
              liveStreams={lists.streams}
              liveBills={bills}
              onChange={data.reloadAll}
            />
          ) : (
            <p className="harvest-muted harvest-none">Select a scenario or create a new one.</p>
          )}
        </div>
      </div>

      {confirmDelete && selected && (
        <ConfirmDialog
          message={`Delete "${selected.label}"? This removes all scenario data.`}
          onConfirm={() => void remove()}
          onCancel={() => setConfirmDelete(false)}
        />
      )}
    </div>
  );
}
