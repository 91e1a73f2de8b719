// Events: the one-time items of the forecast (income events, planned
// expenses, transfers) and the milestones. Each kind has its list, form and
// messages; a change to a one-time item projects again, a milestone change
// does not (milestones move no numbers).
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { plainError } from '../../format/errors';
import { Api } from '../../api';
import type { Milestone, OneTimeExpense, OneTimeIncome, OneTimeTransfer } from '../../answers';
import { formatMoney } from '../../format/money';
import { formatMonthLong } from '../../format/months';
import { HelpBlock } from '../../shell/HelpBlock';
import type { ViewProps } from '../../shell/viewProps';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { Badge } from '../../widgets/Badge';
import { DataTable, type DataColumn } from '../../widgets/DataTable';
import { SectionHeader } from '../../widgets/SectionHeader';
import { ConfirmDialog, SlidePanel } from '../../widgets/overlays';
import { routeText } from '../../oneTime/items';
import { milestoneShowsOn, milestoneWhen } from './eventsRules';
import { MilestoneForm } from './MilestoneForm';
import { OneTimeEventForm } from './OneTimeEventForm';
import { TransferForm } from './TransferForm';
import { YearGroups } from './YearGroups';
import '../../widgets/page.css';
import './events.css';

interface Rows {
  income: OneTimeIncome;
  expense: OneTimeExpense;
  transfer: OneTimeTransfer;
  milestone: Milestone;
}
type Kind = keyof Rows;
type Lists = { [K in Kind]: Rows[K][] | null };

// The commands and texts of each kind.
const kinds = {
  income: {
    list: () => Api.listOneTimeIncome(null),
    remove: Api.deleteOneTimeIncome,
    added: 'Income event added', updated: 'Income event updated',
    newTitle: 'New income event', editTitle: 'Edit income event', projects: true,
  },
  expense: {
    list: () => Api.listOneTimeExpenses(null),
    remove: Api.deleteOneTimeExpense,
    added: 'Expense added', updated: 'Expense updated',
    newTitle: 'New planned expense', editTitle: 'Edit planned expense', projects: true,
  },
  transfer: {
    list: () => Api.listOneTimeTransfers(null),
    remove: Api.deleteOneTimeTransfer,
    added: 'Transfer added', updated: 'Transfer updated',
    newTitle: 'New transfer', editTitle: 'Edit transfer', projects: true,
  },
  milestone: {
    list: () => Api.listMilestones(),
    remove: Api.deleteMilestone,
    added: 'Milestone added', updated: 'Milestone updated',
    newTitle: 'New milestone', editTitle: 'Edit milestone', projects: false,
  },
} as const;

type Panel = { [K in Kind]: { kind: K; item: Rows[K] | null } }[Kind];
type Pending = { kind: Kind; id: number; label: string };

// One of the page's four lists: its title row, what stands under it, and its
// table in a card once loaded.
function ListSection({ title, action, intro, children }: {
  title: string;
  action: ReactNode;
  intro?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section className="view-section">
      <SectionHeader title={title} action={action} />
      {intro}
      {children && <div className="card">{children}</div>}
    </section>
  );
}

export function EventsView(_props: ViewProps) {
  const { accounts, sandboxes, runProjection, notify } = useApp();
  const [lists, setLists] = useState<Lists>({ income: null, expense: null, transfer: null, milestone: null });
  const [panel, setPanel] = useState<Panel | null>(null);
  const [pending, setPending] = useState<Pending | null>(null);
  const currentYear = new Date().getFullYear();

  const load = useCallback(async (kind: Kind) => {
    try {
      const rows = await kinds[kind].list();
      setLists((l) => ({ ...l, [kind]: rows }));
    } catch {
      // A failed load shows no message.
    }
  }, []);
  useEffect(() => {
    for (const kind of Object.keys(kinds) as Kind[]) void load(kind);
  }, [load]);

  const changed = async (kind: Kind, message: string) => {
    await load(kind);
    if (kinds[kind].projects) void runProjection();
    notify(message);
  };

  // The panel's save: the form's body written by its kind's create or
  // update, then the list reloaded.
  const save = async (write: () => Promise<unknown>) => {
    if (!panel) return;
    const k = kinds[panel.kind];
    await write();
    setPanel(null);
    await changed(panel.kind, panel.item ? k.updated : k.added);
  };

  const confirmDelete = async () => {
    const p = pending;
    setPending(null);
    if (!p) return;
    try {
      await kinds[p.kind].remove(p.id);
      await changed(p.kind, 'Deleted');
    } catch (e) {
      notify(plainError(e), 'error');
    }
  };

  function actions<K extends Kind>(kind: K) {
    return {
      key: 'actions',
      label: '',
      align: 'right' as const,
      render: (row: Rows[K]) => (
        <div className="row-actions">
          <Button variant="ghost" size="sm" onClick={() => setPanel({ kind, item: row } as Panel)}>Edit</Button>
          <Button variant="danger" size="sm" onClick={() => setPending({ kind, id: row.id, label: row.label })}>
            Delete
          </Button>
        </div>
      ),
    };
  }
  const sandboxBadge = { key: 'sandbox', label: '', render: (r: { sandbox_session_id: number | null }) =>
    r.sandbox_session_id !== null ? <Badge variant="warning">Sandbox</Badge> : null };
  const money = { key: 'amount', label: 'Amount', align: 'right' as const,
    render: (r: { amount: number }) => <span className="mono">{formatMoney(r.amount)}</span> };
  const month = { key: 'planned_month', label: 'Month', render: (r: { planned_month: string }) => formatMonthLong(r.planned_month) };

  function oneTimeColumns<K extends 'income' | 'expense'>(kind: K): DataColumn<Rows[K]>[] {
    return [{ key: 'label', label: 'Label', clip: (r: { label: string }) => r.label }, money, month, sandboxBadge, actions(kind)];
  }
  const transferColumns: DataColumn<OneTimeTransfer>[] = [
    { key: 'label', label: 'Label', clip: (r: { label: string }) => r.label }, money, month,
    { key: 'route', label: 'Route', render: (t) => <span className="transfer-route">{routeText(t, accounts)}</span> },
    sandboxBadge, actions('transfer'),
  ];
  const milestoneColumns: DataColumn<Milestone>[] = [
    { key: 'emoji', label: '', render: (m) => <span className="milestone-emoji">{m.emoji || '🚩'}</span> },
    { key: 'label', label: 'Label', clip: (r: { label: string }) => r.label },
    { key: 'when', label: 'Month', render: (m) => milestoneWhen(m) },
    {
      key: 'shows_on',
      label: 'Shows on',
      render: (m) => {
        const { text, variant } = milestoneShowsOn(m, sandboxes);
        return <Badge variant={variant}>{text}</Badge>;
      },
    },
    actions('milestone'),
  ];

  const addButton = (kind: Kind, text: string, variant: 'primary' | 'secondary' = 'secondary') => (
    <Button variant={variant} onClick={() => setPanel({ kind, item: null })}>{text}</Button>
  );

  let form: ReactNode = null;
  if (panel) {
    const cancel = () => setPanel(null);
    const shared = { accounts, sandboxes, onCancel: cancel };
    switch (panel.kind) {
      case 'income': {
        const { item } = panel;
        form = item ? (
          <OneTimeEventForm kind="income" initial={item} {...shared}
            onSave={(body) => save(() => Api.updateOneTimeIncome(item.id, body))} />
        ) : (
          <OneTimeEventForm kind="income" initial={null} {...shared} onSave={(body) => save(() => Api.createOneTimeIncome(body))} />
        );
        break;
      }
      case 'expense': {
        const { item } = panel;
        form = item ? (
          <OneTimeEventForm kind="expense" initial={item} {...shared}
            onSave={(body) => save(() => Api.updateOneTimeExpense(item.id, body))} />
        ) : (
          <OneTimeEventForm kind="expense" initial={null} {...shared} onSave={(body) => save(() => Api.createOneTimeExpense(body))} />
        );
        break;
      }
      case 'transfer': {
        const { item } = panel;
        form = item ? (
          <TransferForm initial={item} {...shared} onSave={(body) => save(() => Api.updateOneTimeTransfer(item.id, body))} />
        ) : (
          <TransferForm initial={null} {...shared} onSave={(body) => save(() => Api.createOneTimeTransfer(body))} />
        );
        break;
      }
      case 'milestone': {
        const { item } = panel;
        form = item ? (
          <MilestoneForm initial={item} sandboxes={sandboxes} onCancel={cancel}
            onSave={(body) => save(() => Api.updateMilestone(item.id, body))} />
        ) : (
          <MilestoneForm initial={null} sandboxes={sandboxes} onCancel={cancel} onSave={(body) => save(() => Api.createMilestone(body))} />
        );
        break;
      }
    }
  }

  return (
    <div className="events-view">
      <ListSection
        title="Income events"
        action={addButton('income', '+ Add income event', 'primary')}
        intro={
          <HelpBlock viewKey="events">
            <p><strong>Events</strong> are one-time financial moments — a tax refund, bonus, medical bill, vacation, home repair, or car purchase. They land in your forecast in the month they happen and don't repeat.</p>
            <p>Add <strong>Income events</strong> for money coming in once (a gift, an inheritance, a sale). Add <strong>Planned expenses</strong> for big purchases or irregular costs you can see coming.</p>
            <p>Events flow into your Cash Flow view for that month and affect the account balance projection going forward.</p>
          </HelpBlock>
        }
      >
        {lists.income && (
          <YearGroups rows={lists.income} columns={oneTimeColumns('income')} currentYear={currentYear}
            emptyMessage="No income events yet — add a bonus, gift, or one-time deposit." />
        )}
      </ListSection>

      <ListSection title="Planned expenses" action={addButton('expense', '+ Add expense')}>
        {lists.expense && (
          <YearGroups rows={lists.expense} columns={oneTimeColumns('expense')} currentYear={currentYear}
            emptyMessage="No planned expenses — add a trip, renovation, or big purchase." />
        )}
      </ListSection>

      <ListSection
        title="Transfers"
        action={addButton('transfer', '+ Add transfer')}
        intro={
          <p className="view-section-line">
            Move money between your own accounts — pay down a credit card from savings, sweep a bonus into investments,
            or rebalance. Transfers don't change your net worth.
          </p>
        }
      >
        {lists.transfer && (
          <DataTable columns={transferColumns} rows={lists.transfer} emptyMessage="No transfers planned." />
        )}
      </ListSection>

      <ListSection
        title="Milestones"
        action={addButton('milestone', '+ Add milestone')}
        intro={
          <p className="view-section-line">
            Life markers that appear on your forecast charts — graduation, retirement, a move, a wedding. They don't
            change any numbers; they give your timeline context.
          </p>
        }
      >
        {lists.milestone && (
          <DataTable columns={milestoneColumns} rows={lists.milestone}
            emptyMessage="No milestones yet — add a landmark life event." />
        )}
      </ListSection>

      {panel && (
        <SlidePanel title={panel.item ? kinds[panel.kind].editTitle : kinds[panel.kind].newTitle} onClose={() => setPanel(null)}>
          {form}
        </SlidePanel>
      )}
      {pending && (
        <ConfirmDialog
          message={`Delete "${pending.label}"?`}
          onConfirm={() => void confirmDelete()}
          onCancel={() => setPending(null)}
        />
      )}
    </div>
  );
}
