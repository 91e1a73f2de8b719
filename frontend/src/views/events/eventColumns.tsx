// The columns of Events' four tables; each row has its Edit and Delete.
import type { Account, Milestone, OneTimeTransfer, Sandbox } from '../../answers';
import { formatMoney } from '../../format/money';
import { formatMonthLong } from '../../format/months';
import { routeText } from '../../oneTime/items';
import { Badge } from '../../widgets/Badge';
import { Button } from '../../widgets/Button';
import type { DataColumn } from '../../widgets/DataTable';
import type { EventKind, EventPanel, EventRows, PendingDeletion } from './eventKinds';
import { milestoneShowsOn, milestoneWhen } from './eventsRules';

export interface RowHandlers {
  onEdit: (panel: EventPanel) => void;
  onDelete: (pending: PendingDeletion) => void;
}

function actions<K extends EventKind>(kind: K, { onEdit, onDelete }: RowHandlers) {
  return {
    key: 'actions',
    label: '',
    align: 'right' as const,
    render: (row: EventRows[K]) => (
      <div className="row-actions">
        <Button variant="ghost" size="sm" onClick={() => onEdit({ kind, item: row } as EventPanel)}>Edit</Button>
        <Button variant="danger" size="sm" onClick={() => onDelete({ kind, id: row.id, label: row.label })}>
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
const label = { key: 'label', label: 'Label', clip: (r: { label: string }) => r.label };

export function oneTimeColumns<K extends 'income' | 'expense'>(kind: K, handlers: RowHandlers): DataColumn<EventRows[K]>[] {
  return [label, money, month, sandboxBadge, actions(kind, handlers)];
}

export function transferColumns(accounts: readonly Account[], handlers: RowHandlers): DataColumn<OneTimeTransfer>[] {
  return [
    label, money, month,
    { key: 'route', label: 'Route', render: (t) => <span className="transfer-route">{routeText(t, accounts)}</span> },
    sandboxBadge, actions('transfer', handlers),
  ];
}

export function milestoneColumns(sandboxes: readonly Sandbox[], handlers: RowHandlers): DataColumn<Milestone>[] {
  return [
    { key: 'emoji', label: '', render: (m) => <span className="milestone-emoji">{m.emoji || '🚩'}</span> },
    label,
    { key: 'when', label: 'Month', render: (m) => milestoneWhen(m) },
    {
      key: 'shows_on',
      label: 'Shows on',
      render: (m) => {
        const { text, variant } = milestoneShowsOn(m, sandboxes);
        return <Badge variant={variant}>{text}</Badge>;
      },
    },
    actions('milestone', handlers),
  ];
}
