// Income's table: one row per stream, with its edit, adjustments and delete.
import type { IncomeStream } from '../../answers';
import { formatMoney } from '../../format/money';
import { formatMonthLong } from '../../format/months';
import { frequencyLabels } from '../../format/labels';
import { Button } from '../../widgets/Button';
import { DataTable, type DataColumn } from '../../widgets/DataTable';

export interface StreamsTableProps {
  streams: IncomeStream[];
  onEdit: (stream: IncomeStream) => void;
  onAdjustments: (stream: IncomeStream) => void;
  onDelete: (stream: IncomeStream) => void;
}

export function StreamsTable({ streams, onEdit, onAdjustments, onDelete }: StreamsTableProps) {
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
          <Button variant="ghost" size="sm" onClick={() => onEdit(s)}>Edit</Button>
          <Button variant="ghost" size="sm" onClick={() => onAdjustments(s)}>Adjustments</Button>
          <Button variant="danger" size="sm" onClick={() => onDelete(s)}>Delete</Button>
        </div>
      ),
    },
  ];
  return (
    <div className="card">
      <DataTable
        columns={columns}
        rows={streams}
        emptyMessage="No income streams yet — add your salary, side income, or any regular deposits to help your garden grow."
      />
    </div>
  );
}
