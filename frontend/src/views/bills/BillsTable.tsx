// Bills' table: the listed bills in the order the person chose (kept in local
// storage), each with its amount, badges and row buttons.
import { useMemo, useState } from 'react';
import type { Account, Bill, Id, Projection, ScheduleEntry } from '../../answers';
import { isCardPaymentBill } from '../../cards/debt';
import { frequencyLabels } from '../../format/labels';
import { formatMoney } from '../../format/money';
import { currentMonthKey, formatMonthLong } from '../../format/months';
import { nextSort } from '../../lists/sortState';
import { readStorage, writeStorage } from '../../storage';
import { Badge } from '../../widgets/Badge';
import { Button } from '../../widgets/Button';
import { DataTable, type DataColumn } from '../../widgets/DataTable';
import {
  BILLS_SORT_KEY, computedPayment, escalationBadge, listedBills, readSort, sortBills, sortMark, type SortKey, type SortState,
} from './billRules';

// A bill's row with a one-line amount; a computed payment's words make it taller.
const BILL_ROW_HEIGHT = 49;

export interface BillsTableProps {
  bills: readonly Bill[];
  accounts: readonly Account[];
  projection: Projection | null;
  schedules: ReadonlyMap<Id, ScheduleEntry[]>;
  onEdit: (bill: Bill) => void;
  onSchedule: (bill: Bill) => void;
  onSeasonal: (bill: Bill) => void;
  onDelete: (bill: Bill) => void;
}

export function BillsTable({ bills, accounts, projection, schedules, onEdit, onSchedule, onSeasonal, onDelete }: BillsTableProps) {
  const [sort, setSort] = useState<SortState>(() => readSort(readStorage(BILLS_SORT_KEY)));
  const rows = useMemo(() => sortBills(listedBills(bills), sort), [bills, sort]);

  const sortBy = (key: SortKey) => {
    const next = nextSort(sort, key);
    setSort(next);
    writeStorage(BILLS_SORT_KEY, JSON.stringify(next));
  };

  const sortHeader = (label: string, key: SortKey) => (
    <button type="button" className="sort-button" onClick={() => sortBy(key)}>
      {label} <span className="sort-mark">{sortMark(sort, key)}</span>
    </button>
  );

  const columns: DataColumn<Bill>[] = [
    { key: 'label', label: sortHeader('Bill', 'label'), clip: (b) => b.label, render: (b) => <span className="bill-label">{b.label}</span> },
    { key: 'category', label: 'Category', clip: (b) => b.category ?? '', render: (b) => b.category || <span className="muted">—</span> },
    {
      key: 'amount',
      label: sortHeader('Amount', 'default_amount'),
      align: 'right',
      render: (b) => (
        <AmountCell bill={b} accounts={accounts} projection={projection} scheduled={(schedules.get(b.id)?.length ?? 0) > 0} onSchedule={onSchedule} />
      ),
    },
    { key: 'frequency', label: 'Frequency', render: (b) => frequencyLabels[b.frequency] ?? b.frequency },
    {
      key: 'badges',
      label: '',
      render: (b) => (
        <span className="badge-row">
          {b.is_envelope ? <Badge variant="info">Spending</Badge> : null}
          {b.is_seasonal ? <Badge>Seasonal</Badge> : null}
          {b.loan_is_amortized ? <Badge variant="warning">Amortized</Badge> : null}
        </span>
      ),
    },
    {
      key: 'until',
      label: 'Until',
      render: (b) => (b.end_month ? formatMonthLong(b.end_month) : <span className="muted">Ongoing</span>),
    },
    {
      key: 'actions',
      label: '',
      align: 'right',
      render: (b) => <RowActions bill={b} accounts={accounts} onEdit={onEdit} onSeasonal={onSeasonal} onDelete={onDelete} />,
    },
  ];

  return (
    <DataTable
      columns={columns}
      rows={rows}
      emptyMessage="No recurring bills yet — add one to start tracking your expenses."
      rowHeight={BILL_ROW_HEIGHT}
    />
  );
}

// The amount a bill pays: this month's worked-out payment where the bill
// follows a balance, with its rise and its scheduled changes.
function AmountCell({ bill, accounts, projection, scheduled, onSchedule }: {
  bill: Bill;
  accounts: readonly Account[];
  projection: Projection | null;
  scheduled: boolean;
  onSchedule: (bill: Bill) => void;
}) {
  const rise = escalationBadge(bill.escalation_rate);
  const computed = computedPayment(bill, accounts, projection, currentMonthKey());
  return (
    <span className="bill-amount">
      <span className="mono">{formatMoney(computed ? computed.amount : bill.display_amount)}</span>
      {rise && <Badge>{rise}</Badge>}
      {scheduled && (
        <button
          type="button"
          className="badge badge-info badge-button"
          title="This bill has scheduled payment changes"
          onClick={() => onSchedule(bill)}
        >
          ↑ scheduled
        </button>
      )}
      {computed && (
        <span
          className="muted bill-computed"
          title={`Worked out each month from ${computed.follows}'s balance; Cash Flow shows each month's payment.`}
        >
          this month · follows {computed.follows}
        </span>
      )}
    </span>
  );
}

function RowActions({ bill, accounts, onEdit, onSeasonal, onDelete }: {
  bill: Bill;
  accounts: readonly Account[];
  onEdit: (bill: Bill) => void;
  onSeasonal: (bill: Bill) => void;
  onDelete: (bill: Bill) => void;
}) {
  // What a card-payment bill pays: a line of credit is no card.
  const managedBy = () =>
    accounts.find((a) => a.id === bill.pay_to_account_id)?.type === 'line_of_credit' ? 'line of credit' : 'card';
  return (
    <span className="row-actions">
      {bill.is_seasonal ? (
        <Button size="sm" variant="secondary" onClick={() => onSeasonal(bill)}>Seasonal amounts</Button>
      ) : null}
      <Button size="sm" variant="ghost" onClick={() => onEdit(bill)}>Edit</Button>
      {isCardPaymentBill(bill) ? (
        <span className="muted row-note" title={`This bill pays the ${managedBy()}: its amount and paying account change the ${managedBy()}'s too, and it goes with the ${managedBy()} in Accounts.`}>
          {`Managed from the ${managedBy()}`}
        </span>
      ) : (
        <Button size="sm" variant="danger" onClick={() => onDelete(bill)}>Delete</Button>
      )}
    </span>
  );
}
