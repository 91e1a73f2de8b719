// Income: the shown scenario's recurring streams, with their forms and their
// dated amount changes (adjustments).
import type { ViewProps } from '../../shell/viewProps';
import { HelpBlock } from '../../shell/HelpBlock';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { DeleteQuestion, IncomePanels } from './IncomePanels';
import { StreamsTable } from './StreamsTable';
import { useIncomeActions } from './useIncomeActions';
import { useIncomeStreams } from './useIncomeStreams';
import '../../widgets/page.css';
import './income.css';

export function IncomeView(_props: ViewProps) {
  const { accounts, sandboxes } = useApp();
  const { scenario, streams, reload } = useIncomeStreams();
  const actions = useIncomeActions(reload);
  const { panel, setPanel, pending, setPending } = actions;

  return (
    <div className="income-view">
      <div className="view-head">
        <h1 className="view-title">Income streams — {scenario?.name}</h1>
        <Button onClick={() => setPanel({ kind: 'stream', stream: null })}>+ Add stream</Button>
      </div>
      <HelpBlock viewKey="income">
        <p><strong>Income streams</strong> are recurring sources of money coming in — salary, freelance, Social Security, pension, rental income, and so on.</p>
        <p>Set the <strong>frequency</strong> (monthly, twice a month, weekly) and which account the money lands in. To model a raise or a COLA increase, add an <strong>adjustment</strong> to the stream: a new monthly amount from a chosen month, or a percentage raise typed with % (2.5%).</p>
        <p>Add an <strong>end month</strong> if the income stops at a known date (contract work, a bonus, a side gig). The projection will automatically drop it from that point forward.</p>
      </HelpBlock>
      {streams !== null && (
        <StreamsTable
          streams={streams}
          onEdit={(stream) => setPanel({ kind: 'stream', stream })}
          onAdjustments={(stream) => void actions.openAdjustments(stream)}
          onDelete={(stream) => setPending({ kind: 'stream', stream })}
        />
      )}
      {panel && (
        <IncomePanels panel={panel} actions={actions} scenarioId={scenario?.id ?? null} accounts={accounts} sandboxes={sandboxes} />
      )}
      {pending && <DeleteQuestion pending={pending} actions={actions} />}
    </div>
  );
}
