// Regular bills: the user's recurring expenses, created, edited and deleted
// here, with a seasonal bill's amount per calendar month and the scheduled
// payment changes of each bill. The schedule entries load when the view
// opens and again after a removal; every other change reloads the store.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Api } from '../../api';
import type { Bill, ScheduleEntry } from '../../answers';
import { isCardPaymentBill, isPayInFullCard } from '../../cards/debt';
import { groupSchedules } from '../../cards/schedule';
import { nextSort } from '../../lists/sortState';
import { frequencyLabels, paymentModeLabels } from '../../format/labels';
import { formatMoney } from '../../format/money';
import { currentMonthKey, formatMonthLong } from '../../format/months';
import { HelpBlock } from '../../shell/HelpBlock';
import type { ViewProps } from '../../shell/viewProps';
import { readStorage, writeStorage } from '../../storage';
import { useApp } from '../../store/AppProvider';
import { plainError } from '../../format/errors';
import { Button } from '../../widgets/Button';
import { Badge } from '../../widgets/Badge';
import { DataTable, type DataColumn } from '../../widgets/DataTable';
import { ConfirmDialog, SlidePanel } from '../../widgets/overlays';
import { BillForm } from './BillForm';
import {
  BILLS_SORT_KEY, computedPayment, escalationBadge, listedBills, readSort, sortBills, sortMark,
  type BillPatch, type NewBillBody, type SortKey, type SortState,
} from './billRules';
import { ScheduledChanges, scheduleEntryText } from './ScheduledChanges';
import { SeasonalAmountsGrid } from './SeasonalAmountsGrid';
import '../view.css';
import './bills.css';

type Panel = { kind: 'new' } | { kind: 'edit' | 'schedule' | 'seasonal'; bill: Bill };

export function BillsView(_props: ViewProps) {
  const { bills, accounts, settings, projection, refreshWorld, notify } = useApp();
  const defaultAccountId = settings?.default_account_id ?? null;
  const [panel, setPanel] = useState<Panel | null>(null);
  const [deleting, setDeleting] = useState<Bill | null>(null);
  const [sort, setSort] = useState<SortState>(() => readSort(readStorage(BILLS_SORT_KEY)));
  const [entries, setEntries] = useState<ScheduleEntry[]>([]);
  const close = () => setPanel(null);

  // A failed load leaves the bills without entries.
  const loadEntries = useCallback(async () => {
    try {
      setEntries(await Api.getAllBillSchedules());
    } catch {
      setEntries([]);
    }
  }, []);

  useEffect(() => {
    void loadEntries();
  }, [loadEntries]);

  const schedules = useMemo(() => groupSchedules(entries), [entries]);
  const rows = useMemo(() => sortBills(listedBills(bills), sort), [bills, sort]);
  const payInFullCards = accounts.filter(isPayInFullCard);
  // What a card-payment bill pays: a line of credit is no card.
  const managedBy = (b: Bill) =>
    accounts.find((a) => a.id === b.pay_to_account_id)?.type === 'line_of_credit' ? 'line of credit' : 'card';

  const sortBy = (key: SortKey) => {
    const next = nextSort(sort, key);
    setSort(next);
    writeStorage(BILLS_SORT_KEY, JSON.stringify(next));
  };

  const create = async (body: NewBillBody) => {
    await Api.createBill(body);
    // The bill exists from here on: a failed reload closes the form, so
    // pressing Save again can never add it a second time.
    try {
      await refreshWorld();
    } catch (e) {
      close();
      notify(plainError(e), 'error');
      return;
    }
    notify('Bill added');
    close();
  };

  const update = async (bill: Bill, body: BillPatch) => {
    await Api.updateBill(bill.id, body);
    await refreshWorld();
    notify('Bill updated');
    close();
  };

  // A failed delete or removal says so in a message.
  const remove = async (bill: Bill) => {
    setDeleting(null);
    try {
      await Api.deleteBill(bill.id);
      await refreshWorld();
      notify('Bill deleted');
    } catch (e) {
      notify(plainError(e), 'error');
    }
  };

  const removeEntry = async (entry: ScheduleEntry) => {
    try {
      await Api.deleteScheduleEntry(entry.id);
      await loadEntries();
      refreshWorld().catch(() => undefined);
      notify(`Removed the scheduled change "${scheduleEntryText(entry)}"`);
    } catch (e) {
      notify(`Could not remove the scheduled change "${scheduleEntryText(entry)}": ${plainError(e)}`, 'error');
    }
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
      render: (b) => {
        const rise = escalationBadge(b.escalation_rate);
        const scheduled = (schedules.get(b.id)?.length ?? 0) > 0;
        const computed = computedPayment(b, accounts, projection, currentMonthKey());
        return (
          <span className="bill-amount">
            <span className="mono">{formatMoney(computed ? computed.amount : b.display_amount)}</span>
            {rise && <Badge>{rise}</Badge>}
            {scheduled && (
              <button
                type="button"
                className="badge badge-info badge-button"
                title="This bill has scheduled payment changes"
                onClick={() => setPanel({ kind: 'schedule', bill: b })}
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
      },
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
      render: (b) => (
        <span className="row-actions">
          {b.is_seasonal ? (
            <Button size="sm" variant="secondary" onClick={() => setPanel({ kind: 'seasonal', bill: b })}>Seasonal amounts</Button>
          ) : null}
          <Button size="sm" variant="ghost" onClick={() => setPanel({ kind: 'edit', bill: b })}>Edit</Button>
          {isCardPaymentBill(b) ? (
            <span className="muted row-note" title={`This bill pays ${managedBy(b)} from its own settings: it changes or goes with it in Accounts.`}>
              {`Managed from the ${managedBy(b)}`}
            </span>
          ) : (
            <Button size="sm" variant="danger" onClick={() => setDeleting(b)}>Delete</Button>
          )}
        </span>
      ),
    },
  ];

  return (
    <div className="view bills-view">
      <header className="view-head">
        <h1 className="view-title">Regular bills</h1>
        <Button onClick={() => setPanel({ kind: 'new' })}>+ Add bill</Button>
      </header>

      <HelpBlock viewKey="bills">
        <p>
          <strong>Bills</strong> are recurring expenses that leave your accounts on a schedule — rent, utilities,
          subscriptions, insurance, loan payments, and so on.
        </p>
        <p>
          <strong>Not sure if something is a Bill or an Account?</strong> Credit cards are Accounts (they carry a balance).
          The monthly payment you make toward a credit card is a Bill — but Tillora can auto-generate that payment for you
          when you set up a credit card account.
        </p>
        <p>
          Use <strong>Envelope bills</strong> for variable spending categories like groceries or gas — you record each
          purchase against a monthly budget cap. Use <strong>end month</strong> to stop a bill at a future date (like a
          lease that expires).
        </p>
      </HelpBlock>

      <div className="view-card">
        <DataTable
          columns={columns}
          rows={rows}
          emptyMessage="No recurring bills yet — add one to start tracking your expenses."
        />
      </div>

      {payInFullCards.length > 0 && (
        <ul className="pay-in-full-cards">
          {payInFullCards.map((a) => (
            <li key={a.id}>
              <span className="pay-in-full-name">{a.name}</span>
              <Badge variant="success">{paymentModeLabels.credit_card.full.badge}</Badge>
              <span className="muted">Calculated monthly · see Cash Flow for details</span>
            </li>
          ))}
        </ul>
      )}

      {panel?.kind === 'new' && (
        <SlidePanel title="New bill" onClose={close} width={520}>
          <BillForm accounts={accounts} defaultAccountId={defaultAccountId} onSave={create} onCancel={close} />
        </SlidePanel>
      )}
      {panel?.kind === 'edit' && (
        <SlidePanel title="Edit bill" onClose={close} width={520}>
          <BillForm bill={panel.bill} accounts={accounts} defaultAccountId={defaultAccountId} onSave={(body) => update(panel.bill, body)} onCancel={close} />
        </SlidePanel>
      )}
      {panel?.kind === 'schedule' && (
        <SlidePanel title={`Scheduled payment changes — ${panel.bill.label}`} onClose={close} width={480}>
          <ScheduledChanges
            bill={panel.bill}
            entries={schedules.get(panel.bill.id) ?? []}
            onRemove={(e) => void removeEntry(e)}
          />
        </SlidePanel>
      )}
      {panel?.kind === 'seasonal' && (
        <SlidePanel title={`Seasonal amounts — ${panel.bill.label}`} onClose={close}>
          <SeasonalAmountsGrid bill={panel.bill} onClose={close} />
        </SlidePanel>
      )}

      {deleting && (
        <ConfirmDialog
          message={
            <>
              Delete "{deleting.label}"?
              <br />
              This cannot be undone, and it will disappear from past months too. To stop a bill but keep its history, set an
              End month instead.
            </>
          }
          onConfirm={() => void remove(deleting)}
          onCancel={() => setDeleting(null)}
        />
      )}
    </div>
  );
}

