// Income: the shown scenario's recurring streams, with their forms and their
// dated amount changes (adjustments). Every change reloads the list and
// projects again without waiting for it.
import { useCallback, useEffect, useState } from 'react';
import { plainError } from '../../format/errors';
import { Api, type Body } from '../../api';
import type { IncomeAdjustment, IncomeStream, Scenario } from '../../answers';
import { formatMoney } from '../../format/money';
import { formatMonthLong } from '../../format/months';
import { frequencyLabels } from '../../format/labels';
import { HelpBlock } from '../../shell/HelpBlock';
import type { ViewProps } from '../../shell/viewProps';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { DataTable, type DataColumn } from '../../widgets/DataTable';
import { ConfirmDialog, SlidePanel } from '../../widgets/overlays';
import { AdjustmentForm } from './AdjustmentForm';
import { AdjustmentsList } from './AdjustmentsList';
import { IncomeStreamForm } from './IncomeStreamForm';
import { shownScenario } from './incomeRules';
import '../../widgets/page.css';
import './income.css';

type Panel =
  | { kind: 'stream'; stream: IncomeStream | null }
  | { kind: 'adjustments'; stream: IncomeStream; adjustments: IncomeAdjustment[] }
  | { kind: 'new-adjustment'; stream: IncomeStream; adjustments: IncomeAdjustment[] };

type PendingDelete =
  | { kind: 'stream'; stream: IncomeStream }
  | { kind: 'adjustment'; stream: IncomeStream; adjustment: IncomeAdjustment };

export function IncomeView(_props: ViewProps) {
  const { scenarios, accounts, sandboxes, runProjection, notify } = useApp();
  // Chosen once, when the scenarios are first known.
  const [scenario, setScenario] = useState<Scenario | null>(() => shownScenario(scenarios));
  useEffect(() => {
    if (scenario === null) setScenario(shownScenario(scenarios));
  }, [scenario, scenarios]);

  const [streams, setStreams] = useState<IncomeStream[] | null>(null);
  const [panel, setPanel] = useState<Panel | null>(null);
  const [pending, setPending] = useState<PendingDelete | null>(null);

  const scenarioId = scenario?.id ?? null;
  const loadStreams = useCallback(async () => {
    if (scenarioId === null) return;
    try {
      setStreams(await Api.listIncomeStreams(scenarioId));
    } catch {
      // A failed load shows no message; the table keeps what it had.
    }
  }, [scenarioId]);
  useEffect(() => {
    void loadStreams();
  }, [loadStreams]);

  const changed = async (message: string) => {
    await loadStreams();
    void runProjection();
    notify(message);
  };

  const saveStream = async (write: () => Promise<unknown>, editing: boolean) => {
    await write();
    setPanel(null);
    await changed(editing ? 'Income stream updated' : 'Income stream added');
  };

  const streamForm = (stream: IncomeStream | null) => {
    const shared = { scenarioId, accounts, onCancel: () => setPanel(null) };
    return stream ? (
      <IncomeStreamForm initial={stream} {...shared}
        onSave={(body) => saveStream(() => Api.updateIncomeStream(stream.id, body), true)} />
    ) : (
      <IncomeStreamForm initial={null} {...shared} onSave={(body) => saveStream(() => Api.createIncomeStream(body), false)} />
    );
  };

  const openAdjustments = async (stream: IncomeStream) => {
    try {
      const adjustments = await Api.listAdjustments(stream.id);
      setPanel({ kind: 'adjustments', stream, adjustments });
    } catch {
      // no message for a failed load
    }
  };

  // The panel closes after the save, so the stream's adjustments are loaded
  // afresh when it is opened again.
  const saveAdjustment = async (body: Body<'create_income_adjustment'>) => {
    await Api.createAdjustment(body);
    setPanel(null);
    void runProjection();
    notify('Adjustment saved');
  };

  const confirmDelete = async () => {
    const p = pending;
    setPending(null);
    if (!p) return;
    try {
      if (p.kind === 'stream') {
        await Api.deleteIncomeStream(p.stream.id);
        await changed('Stream deleted');
      } else {
        await Api.deleteAdjustment(p.adjustment.id);
        const adjustments = await Api.listAdjustments(p.stream.id);
        setPanel((cur) => (cur?.kind === 'adjustments' && cur.stream.id === p.stream.id ? { ...cur, adjustments } : cur));
        void runProjection();
        notify('Adjustment deleted');
      }
    } catch (e) {
      notify(plainError(e), 'error');
    }
  };

  const columns: DataColumn<IncomeStream>[] = [
    { key: 'label', label: 'Label', clip: (s) => s.label },
    { key: 'amount', label: 'Amount', align: 'right', render: (s) => <span className="mono">{formatMoney(s.amount)}</span> },
    { key: 'frequency', label: 'Frequency', render: (s) => frequencyLabels[s.frequency] ?? s.frequency },
    { key: 'start_month', label: 'From', render: (s) => formatMonthLong(s.start_month) },
    {
      key: 'end_month',
      label: 'Until',
      render: (s) => (s.end_month ? formatMonthLong(s.end_month) : <span className="muted">Ongoing</span>),
    },
    {
      key: 'actions',
      label: '',
      align: 'right',
      render: (s) => (
        <div className="row-actions">
          <Button variant="ghost" size="sm" onClick={() => setPanel({ kind: 'stream', stream: s })}>Edit</Button>
          <Button variant="ghost" size="sm" onClick={() => void openAdjustments(s)}>Adjustments</Button>
          <Button variant="danger" size="sm" onClick={() => setPending({ kind: 'stream', stream: s })}>Delete</Button>
        </div>
      ),
    },
  ];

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
        <div className="card">
          <DataTable
            columns={columns}
            rows={streams}
            emptyMessage="No income streams yet — add your salary, side income, or any regular deposits to help your garden grow."
          />
        </div>
      )}

      {panel?.kind === 'stream' && (
        <SlidePanel title={panel.stream ? 'Edit income stream' : 'New income stream'} onClose={() => setPanel(null)}>
          {streamForm(panel.stream)}
        </SlidePanel>
      )}
      {panel?.kind === 'adjustments' && (
        <SlidePanel title={`Adjustments — ${panel.stream.label}`} width={520} onClose={() => setPanel(null)}>
          <AdjustmentsList
            adjustments={panel.adjustments}
            frequency={panel.stream.frequency}
            onAdd={() => setPanel({ ...panel, kind: 'new-adjustment' })}
            onDelete={(adjustment) => setPending({ kind: 'adjustment', stream: panel.stream, adjustment })}
          />
        </SlidePanel>
      )}
      {panel?.kind === 'new-adjustment' && (
        <SlidePanel title="New adjustment" onClose={() => setPanel(null)}>
          <AdjustmentForm
            streamId={panel.stream.id}
            streamAmount={panel.stream.amount}
            frequency={panel.stream.frequency}
            adjustments={panel.adjustments}
            sandboxes={sandboxes}
            onSave={saveAdjustment}
            onCancel={() => setPanel(null)}
          />
        </SlidePanel>
      )}

      {pending && (
        <ConfirmDialog
          message={
            pending.kind === 'stream' ? (
              <>Delete "{pending.stream.label}"?<br />All adjustments will also be deleted.</>
            ) : (
              'Delete this adjustment?'
            )
          }
          onConfirm={() => void confirmDelete()}
          onCancel={() => setPending(null)}
        />
      )}
    </div>
  );
}
