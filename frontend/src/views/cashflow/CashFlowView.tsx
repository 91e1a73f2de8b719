// Cash Flow: one month as a checklist of its income, one-time items,
// transfers and bills, each ticked off once it has happened, with a summary
// of where the chosen accounts will close the month. The month's data is the
// view's own (`this_month`); the accounts and the live projection come from
// the store.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Api } from '../../api';
import type {
  ChecklistBill, ChecklistIncome, ChecklistOneTimeExpense, ChecklistOneTimeIncome, ChecklistTransfer, Id, ScheduleEntry,
  ThisMonth,
} from '../../answers';
import { cardPaymentBillIds, isComputedCardBill } from '../../cards/debt';
import { groupSchedules } from '../../cards/schedule';
import { nextSort } from '../../lists/sortState';
import { currentMonthKey, formatMonthLong, parseYearMonth } from '../../format/months';
import type { ViewProps } from '../../shell/viewProps';
import { readStorage, writeStorage } from '../../storage';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { EmptyState } from '../../widgets/EmptyState';
import { Spinner } from '../../widgets/Spinner';
import { ConfirmDialog, SlidePanel } from '../../widgets/overlays';
import {
  allRows, buildSections, eventTypeOf, isCardPaymentRow, canToggle, isFuture, monthClass, normalizeMonthKey, readSort, readSummaryAccounts,
  rowKey, sortButtonText, statusStrip, summarize, withoutPaidOffCardBills, writeSummaryAccounts, type Row,
  type SectionId, type SortKey, type SortState,
} from './cashflow';
import { CashFlowSummaryCard } from './CashFlowSummaryCard';
import { ChecklistItem } from './ChecklistItem';
import { ChecklistSection } from './ChecklistSection';
import { MonthYearPicker } from './MonthYearPicker';
import { BillEditForm } from './editors/BillEditForm';
import { EnvelopeSpendingPanel } from './editors/EnvelopeSpendingPanel';
import { IncomeStreamEditForm } from './editors/IncomeStreamEditForm';
import { OneTimeAddForm, OneTimeEditForm, type OneTimeKind } from './editors/OneTimeForms';
import { PayDifferentDialog } from './editors/PayDifferentDialog';
import { TransferAddForm, TransferEditForm } from './editors/TransferForms';
import { quoted } from './editors/parts';
import './cashflow.css';

const SORT_KEY = 'cashflow_sort';
const PINNED_KEY = 'cashflow_card_pinned';
const ACCOUNTS_KEY = 'cashflow_summary_accounts';
const FIRST_YEAR = 2000;
const TICK_FAILED = 'Failed to update — please try again';

// An open editor keeps the month it was opened from: a month chosen while it
// is open changes the list behind it, never what the editor saves.
type Panel = { monthKey: string } & PanelKind;
type PanelKind =
  | { type: 'bill'; bill: ChecklistBill }
  | { type: 'envelope'; bill: ChecklistBill }
  | { type: 'pay'; bill: ChecklistBill }
  | { type: 'income'; entry: ChecklistIncome }
  | { type: 'one_time'; kind: OneTimeKind; item: ChecklistOneTimeIncome | ChecklistOneTimeExpense }
  | { type: 'add'; kind: OneTimeKind }
  | { type: 'transfer'; transfer: ChecklistTransfer }
  | { type: 'add_transfer' };

export function CashFlowView({ initialMonth }: ViewProps) {
  const { accounts, bills, projection, settings, refreshWorld, runProjection, notify } = useApp();
  const [todayKey] = useState(currentMonthKey);
  const [monthKey, setMonthKey] = useState(() => normalizeMonthKey(initialMonth, todayKey));
  const [data, setData] = useState<ThisMonth | null>(null);
  const [schedules, setSchedules] = useState<Map<Id, ScheduleEntry[]>>(() => new Map());
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const [oneTimeOnly, setOneTimeOnly] = useState(false);
  const [unlocked, setUnlocked] = useState(false);
  const [pinned, setPinned] = useState(() => readStorage(PINNED_KEY) === 'true');
  const [sort, setSort] = useState<SortState>(() => readSort(readStorage(SORT_KEY)));
  const [storedAccounts, setStoredAccounts] = useState(() => readStorage(ACCOUNTS_KEY));
  const [panel, setPanelState] = useState<Panel | null>(null);
  const [busyRows, setBusyRows] = useState<ReadonlySet<string>>(() => new Set());
  const [asking, setAsking] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<Row | null>(null);

  // Only the answers of the latest load count, so a quick run of month steps
  // ends on the month last chosen.
  const loadRun = useRef(0);
  const monthRef = useRef(monthKey);
  monthRef.current = monthKey;

  // A spinner is showing: whichever load answers last ends it, silent or not.
  const spinning = useRef(false);

  const load = useCallback(async (key: string, silent: boolean) => {
    const run = ++loadRun.current;
    if (!silent) {
      spinning.current = true;
      setLoading(true);
      setFailed(false);
    }
    try {
      const answer = await Api.getThisMonth(key);
      if (run !== loadRun.current) return;
      spinning.current = false;
      setData(answer);
      setFailed(false);
      setLoading(false);
    } catch {
      if (run !== loadRun.current) return;
      // A silent reload keeps what is shown.
      if (!silent || spinning.current) {
        spinning.current = false;
        setData(null);
        setFailed(true);
        setLoading(false);
      }
      return;
    }
    try {
      const entries = await Api.getAllBillSchedules();
      if (run === loadRun.current) setSchedules(groupSchedules(entries));
    } catch {
      if (run === loadRun.current) setSchedules(new Map());
    }
  }, []);

  const reload = useCallback(() => load(monthRef.current, true), [load]);

  useEffect(() => {
    void load(monthKey, false);
  }, [load, monthKey]);

  const setPanel = (kind: PanelKind | null, key = monthKey) => setPanelState(kind && { ...kind, monthKey: key });

  const changeMonth = (key: string) => {
    if (key === monthKey) return;
    setMonthKey(key);
    setUnlocked(false);
    setAsking(null);
  };

  const cls = monthClass(monthKey, todayKey);
  const toggleable = canToggle(cls, unlocked);
  const shown = useMemo(
    () => (data ? withoutPaidOffCardBills(data, monthClass(data.month, todayKey), projection, accounts) : null),
    [data, todayKey, projection, accounts],
  );
  const chosen = useMemo(() => readSummaryAccounts(storedAccounts, accounts), [storedAccounts, accounts]);
  // A card's payment bill is recognised from the store's bill rows (the
  // checklist does not say which account a bill belongs to).
  const cardBills = useMemo(() => cardPaymentBillIds(bills), [bills]);
  const defaultAccountId = settings?.default_account_id ?? null;
  const summary = useMemo(
    () => (shown
      ? summarize(shown, monthClass(shown.month, todayKey), chosen, accounts, projection, { cardBills, defaultAccountId })
      : null),
    [shown, todayKey, chosen, accounts, projection, cardBills, defaultAccountId],
  );
  const sections = useMemo(
    () => (shown ? buildSections(shown, sort, oneTimeOnly, cardBills) : []),
    [shown, sort, oneTimeOnly, cardBills],
  );
  const itemCount = useMemo(() => (shown ? allRows(shown).length : 0), [shown]);

  const lastYear = settings?.projection_end_year ?? (parseYearMonth(todayKey)?.year ?? 2000) + 40;
  const projectedKeys = projection ? Object.keys(projection.months) : [];
  const lastMonthKey = projectedKeys.length > 0 ? projectedKeys[projectedKeys.length - 1] : undefined;
  const monthLong = formatMonthLong(monthKey);

  const chooseSort = (key: SortKey) => {
    const next = nextSort(sort, key);
    setSort(next);
    writeStorage(SORT_KEY, JSON.stringify(next));
  };
  const choosePinned = (on: boolean) => {
    setPinned(on);
    writeStorage(PINNED_KEY, on ? 'true' : 'false');
  };
  const chooseAccounts = (ids: Id[]) => {
    const text = writeSummaryAccounts(ids);
    setStoredAccounts(text);
    writeStorage(ACCOUNTS_KEY, text);
  };

  // The store follows every change; its failure does not undo the change.
  const refreshStore = () => void refreshWorld().catch(() => undefined);

  const setRowBusy = (key: string, on: boolean) =>
    setBusyRows((rows) => {
      const next = new Set(rows);
      if (on) next.add(key);
      else next.delete(key);
      return next;
    });

  const tick = async (row: Row) => {
    const key = rowKey(row);
    setRowBusy(key, true);
    try {
      if (row.item.completed) await Api.markIncomplete(eventTypeOf(row), row.item.id, monthKey);
      else await Api.markComplete(eventTypeOf(row), row.item.id, monthKey);
      await reload();
      // A tick changes what is projected and none of the store's lists.
      void runProjection();
    } catch {
      notify(TICK_FAILED, 'error');
    } finally {
      setRowBusy(key, false);
      setAsking((k) => (k === key ? null : k));
    }
  };

  const toggleLock = async (bill: ChecklistBill) => {
    try {
      await Api.toggleBillLock(bill.id);
    } catch {
      notify(TICK_FAILED, 'error');
      return;
    }
    await reload();
  };

  // After a save or delete in a panel, or a row's delete.
  const finish = async (message?: string) => {
    setPanel(null);
    if (message) notify(message);
    await reload();
    refreshStore();
  };

  const removeRow = async (row: Row) => {
    setDeleting(null);
    try {
      if (row.kind === 'one_time_income') await Api.deleteOneTimeIncome(row.item.id);
      else if (row.kind === 'one_time_expense') await Api.deleteOneTimeExpense(row.item.id);
      else return;
    } catch {
      notify(TICK_FAILED, 'error');
      return;
    }
    await finish('Deleted');
  };

  const open = (row: Row) => {
    switch (row.kind) {
      case 'bill':
        setPanel(row.item.is_envelope && cls === 'current' ? { type: 'envelope', bill: row.item } : { type: 'bill', bill: row.item });
        break;
      case 'income':
        setPanel({ type: 'income', entry: row.item });
        break;
      case 'one_time_income':
      case 'one_time_expense':
        setPanel({ type: 'one_time', kind: row.kind, item: row.item });
        break;
      case 'one_time_transfer':
        setPanel({ type: 'transfer', transfer: row.item });
        break;
    }
  };

  const add = (id: SectionId) => {
    if (id === 'one_time_transfer') setPanel({ type: 'add_transfer' });
    else if (id === 'one_time_income' || id === 'one_time_expense') setPanel({ type: 'add', kind: id });
  };

  const strip = shown && !loading ? statusStrip(shown, cls) : null;

  return (
    <div className="cf-view">
      <header className="cf-header">
        <h1 className="cf-title">Cash Flow</h1>
        <div className="cf-controls">
          <MonthYearPicker monthKey={monthKey} onChange={changeMonth} firstYear={FIRST_YEAR} lastYear={lastYear} lastMonthKey={lastMonthKey} todayKey={todayKey} />
          <div className="cf-sort">
            {(['label', 'amount'] as const).map((key) => (
              <button
                type="button"
                key={key}
                className={`cf-sort-button${sort.key === key ? ' is-active' : ''}`}
                title={key === 'label' ? 'Sort by name' : 'Sort by amount'}
                onClick={() => chooseSort(key)}
              >
                {sortButtonText(sort, key)}
              </button>
            ))}
          </div>
          <button
            type="button"
            className={`cf-filter${oneTimeOnly ? ' is-active' : ''}`}
            aria-pressed={oneTimeOnly}
            onClick={() => setOneTimeOnly((on) => !on)}
          >
            {oneTimeOnly ? 'All events' : 'One-time only'}
          </button>
        </div>
      </header>

      {strip && (
        <div className={`cf-strip cf-strip-${cls}`} role="status">
          {strip.icon && <span className="cf-strip-icon" aria-hidden="true">{strip.icon}</span>}
          <span className="cf-strip-text">{strip.text}</span>
          {strip.pending && <span className="cf-strip-pending mono">{strip.pending}</span>}
        </div>
      )}

      {cls === 'later' && (
        <div className={`cf-lockbar${unlocked ? ' is-unlocked' : ''}`}>
          {unlocked ? (
            <>
              <span>Completions unlocked for {monthLong} — checkboxes are active.</span>
              <Button size="sm" variant="secondary" onClick={() => setUnlocked(false)}>Lock</Button>
            </>
          ) : (
            <>
              <span>Checkboxes are locked for months beyond next month.</span>
              <Button size="sm" variant="secondary" onClick={() => setUnlocked(true)}>Unlock completions for {monthLong}</Button>
            </>
          )}
        </div>
      )}

      {/* Said once, where ticking is possible: a tick changes the forecast,
          never the balance it starts from. */}
      {strip && toggleable && itemCount > 0 && (
        <p className="cf-tick-note">
          A ticked item counts as already in your balance, so the forecast leaves it out: when you tick one, update
          that account's balance too.
        </p>
      )}

      <div className="cf-body">
        {summary && shown && !loading && (
          <aside className="cf-side">
            <CashFlowSummaryCard
              summary={summary}
              monthKey={monthKey}
              isCurrent={cls === 'current'}
              accounts={accounts}
              chosen={chosen}
              onChoose={chooseAccounts}
              pinned={pinned}
              onPin={choosePinned}
            />
          </aside>
        )}
        <div className="cf-list">
          {loading ? (
            <div className="cf-loading"><Spinner size="lg" /></div>
          ) : failed || !shown ? (
            <EmptyState
              icon="◇"
              title="No data for this period"
              description="This month is outside the projection range."
              action={<Button onClick={() => changeMonth(todayKey)}>Return to current month</Button>}
            />
          ) : (
            <>
              {itemCount === 0 && (
                <EmptyState
                  icon="◇"
                  title={`Nothing scheduled for ${monthLong}`}
                  description={
                    cls === 'current'
                      ? 'Add income streams, bills, or one-time events to see them here.'
                      : 'No events are scheduled for this month.'
                  }
                  action={cls === 'current' ? undefined : <Button onClick={() => changeMonth(todayKey)}>Return to current month</Button>}
                />
              )}
              {sections.map((section) => (
                <ChecklistSection key={section.id} section={section} isCurrent={cls === 'current'} onAdd={() => add(section.id)}>
                  {section.rows.map((row) => {
                    const key = rowKey(row);
                    return (
                      <ChecklistItem
                        key={key}
                        row={row}
                        monthKey={monthKey}
                        cls={cls}
                        toggleable={toggleable}
                        busy={busyRows.has(key)}
                        asking={asking === key}
                        accounts={accounts}
                        cardPayment={row.kind === 'bill' && isCardPaymentRow(row.item, cardBills)}
                        computedPayment={row.kind === 'bill' && isComputedCardBill(row.item, bills)}
                        schedule={row.kind === 'bill' ? schedules.get(row.item.id) : undefined}
                        onTick={() => (isFuture(cls) ? setAsking(key) : void tick(row))}
                        onAnswer={(yes) => (yes ? void tick(row) : setAsking(null))}
                        onOpen={() => open(row)}
                        onPayDifferent={() => row.kind === 'bill' && setPanel({ type: 'pay', bill: row.item })}
                        onToggleLock={() => row.kind === 'bill' && void toggleLock(row.item)}
                        onDelete={() => setDeleting(row)}
                      />
                    );
                  })}
                </ChecklistSection>
              ))}
            </>
          )}
        </div>
      </div>

      {panel && (
        <PanelHost
          panel={panel}
          monthKey={panel.monthKey}
          cls={monthClass(panel.monthKey, todayKey)}
          accounts={accounts}
          bills={bills}
          finish={(message) => void finish(message)}
          spent={() => {
            void reload();
            refreshStore();
          }}
          close={() => setPanel(null)}
          openAdd={(kind) => setPanel({ type: 'add', kind }, panel.monthKey)}
        />
      )}
      {deleting && (
        <ConfirmDialog
          message={`Delete ${quoted(deleting.item.label)}? This cannot be undone.`}
          onCancel={() => setDeleting(null)}
          onConfirm={() => void removeRow(deleting)}
        />
      )}
    </div>
  );
}

interface PanelHostProps {
  panel: Panel;
  monthKey: string;
  cls: ReturnType<typeof monthClass>;
  accounts: ReturnType<typeof useApp>['accounts'];
  bills: ReturnType<typeof useApp>['bills'];
  // Closes the panel, shows the message, reloads the month and the store.
  finish: (message: string) => void;
  // A spending entry was added or removed: reload without closing.
  spent: () => void;
  close: () => void;
  openAdd: (kind: OneTimeKind) => void;
}

// The side panel of the open editor, with its title, width and messages.
function PanelHost({ panel, monthKey, cls, accounts, bills, finish, spent, close, openAdd }: PanelHostProps) {
  const saved = () => finish('Changes saved');
  const deleted = () => finish('Deleted');
  let title: string;
  let width: number | undefined;
  let body: ReactNode;
  switch (panel.type) {
    case 'envelope':
      title = `${panel.bill.label} — Spending`;
      width = 440;
      body = <EnvelopeSpendingPanel bill={panel.bill} monthKey={monthKey} onSave={spent} onClose={close} />;
      break;
    case 'bill':
      title = 'Edit bill';
      body = (
        <BillEditForm bill={panel.bill} bills={bills} monthKey={monthKey} cls={cls} onSave={saved} onDelete={deleted} onClose={close} />
      );
      break;
    case 'pay':
      title = `Pay different amount — ${panel.bill.label}`;
      width = 420;
      body = (
        <PayDifferentDialog bill={panel.bill} monthKey={monthKey} accounts={accounts} onSave={() => finish('Payment updated')} />
      );
      break;
    case 'income':
      title = 'Edit income stream';
      body = (
        <IncomeStreamEditForm
          entry={panel.entry}
          monthKey={monthKey}
          onSave={saved}
          onDelete={deleted}
          onClose={close}
          onAddOneTimeIncome={() => openAdd('one_time_income')}
        />
      );
      break;
    case 'one_time':
      title = panel.kind === 'one_time_income' ? 'Edit income event' : 'Edit expense';
      body = <OneTimeEditForm item={panel.item} kind={panel.kind} onSave={saved} onDelete={deleted} onClose={close} />;
      break;
    case 'add':
      title = panel.kind === 'one_time_income' ? 'Add income event' : 'Add expense';
      body = <OneTimeAddForm kind={panel.kind} monthKey={monthKey} onSave={() => finish('Event added')} onClose={close} />;
      break;
    case 'transfer':
      title = 'Edit transfer';
      body = (
        <TransferEditForm
          transfer={panel.transfer}
          accounts={accounts}
          onSave={() => finish('Transfer updated')}
          onDelete={() => finish('Transfer deleted')}
          onClose={close}
        />
      );
      break;
    case 'add_transfer':
      title = 'Add transfer';
      body = <TransferAddForm monthKey={monthKey} accounts={accounts} onSave={() => finish('Transfer added')} onClose={close} />;
      break;
  }
  return (
    <SlidePanel title={title} onClose={close} width={width}>
      {body}
    </SlidePanel>
  );
}
