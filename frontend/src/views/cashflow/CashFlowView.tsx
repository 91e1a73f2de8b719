// Cash Flow: one month as a checklist of its income, one-time items,
// transfers and bills, each ticked off once it has happened, with a summary
// of where the chosen accounts will close the month. The month's data is the
// view's own (`useMonthChecklist`); the accounts and the live projection come
// from the store.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { ThisMonth } from '../../answers';
import limits from '../../limits.json';
import { currentMonthKey, formatMonthLong, parseYearMonth } from '../../format/months';
import type { ViewProps } from '../../shell/viewProps';
import { useApp } from '../../store/AppProvider';
import { ConfirmDialog } from '../../widgets/overlays';
import { canToggle, monthClass, normalizeMonthKey, type MonthClass } from './months';
import type { Row } from './rows';
import type { SectionId } from './sections';
import { statusStrip } from './statusStrip';
import { CashFlowHeader } from './CashFlowHeader';
import { CashFlowSummaryCard } from './CashFlowSummaryCard';
import { ChecklistList } from './ChecklistList';
import { quoted } from './editors/EditorActions';
import { LockBar, StatusStrip } from './MonthNotices';
import { MonthList } from './MonthList';
import { PanelHost, type Panel, type PanelKind } from './PanelHost';
import { useChecklistActions } from './useChecklistActions';
import { useCashFlowChoices } from './useCashFlowChoices';
import { useMonthChecklist } from './useMonthChecklist';
import { useShownMonth } from './useShownMonth';
import './cashflow.css';

const FIRST_YEAR = 2000;

// The editor a row opens.
// An open envelope panel shows the bill as the month's checklist last
// answered it, so its spent and remaining amounts follow each entry.
function withAnsweredEnvelope(panel: Panel, data: ThisMonth | null): Panel {
  if (panel.type !== 'envelope' || data?.month !== panel.monthKey) return panel;
  return { ...panel, bill: data.bills.find((b) => b.id === panel.bill.id) ?? panel.bill };
}

function panelOf(row: Row, cls: MonthClass): PanelKind {
  switch (row.kind) {
    case 'bill':
      return row.item.is_envelope && cls === 'current' ? { type: 'envelope', bill: row.item } : { type: 'bill', bill: row.item };
    case 'income':
      return { type: 'income', entry: row.item };
    case 'one_time_income':
    case 'one_time_expense':
      return { type: 'one_time', kind: row.kind, item: row.item };
    case 'one_time_transfer':
      return { type: 'transfer', transfer: row.item };
  }
}

export function CashFlowView({ initialMonth }: ViewProps) {
  const { accounts, projection, settings, refreshWorld, notify } = useApp();
  const [todayKey] = useState(currentMonthKey);
  const [monthKey, setMonthKey] = useState(() => normalizeMonthKey(initialMonth, todayKey));
  const { data, schedules, loading, failed, reload } = useMonthChecklist(monthKey);
  const choices = useCashFlowChoices();
  const [oneTimeOnly, setOneTimeOnly] = useState(false);
  const [unlocked, setUnlocked] = useState(false);
  const [panel, setPanelState] = useState<Panel | null>(null);

  const setPanel = (kind: PanelKind | null, key = monthKey) => setPanelState(kind && { ...kind, monthKey: key });
  // The store follows every change; its failure does not undo the change.
  const refreshStore = () => void refreshWorld().catch(() => undefined);
  // After a save or delete in a panel, or a row's delete.
  const finish = async (message?: string) => {
    setPanel(null);
    if (message) notify(message);
    await reload();
    refreshStore();
  };

  const cls = monthClass(monthKey, todayKey);
  const toggleable = canToggle(cls, unlocked);
  const { shown, chosen, cardBills, computedBills, summary, sections, itemCount } =
    useShownMonth(data, todayKey, choices, oneTimeOnly);
  const actions = useChecklistActions({ monthKey, cls, reload, finish });
  const changeMonth = (key: string) => {
    if (key === monthKey) return;
    setMonthKey(key);
    setUnlocked(false);
    actions.setAsking(null);
  };

  const lastYear = settings?.projection_end_year ?? (parseYearMonth(todayKey)?.year ?? 2000) + limits.default_horizon_years;
  const lastMonthKey = useMemo(() => {
    const keys = projection ? Object.keys(projection.months) : [];
    return keys.length > 0 ? keys[keys.length - 1] : undefined;
  }, [projection]);
  const monthLong = formatMonthLong(monthKey);

  const latest = useRef({ cls, setPanel });
  latest.current = { cls, setPanel };
  const onOpen = useCallback((row: Row) => latest.current.setPanel(panelOf(row, latest.current.cls)), []);
  const onPayDifferent = useCallback((row: Row) => row.kind === 'bill' && latest.current.setPanel({ type: 'pay', bill: row.item }), []);
  const rowActions = useMemo(() => ({ ...actions.rowActions, onOpen, onPayDifferent }), [actions.rowActions, onOpen, onPayDifferent]);

  const add = (id: SectionId) => {
    if (id === 'one_time_transfer') setPanel({ type: 'add_transfer' });
    else if (id === 'one_time_income' || id === 'one_time_expense') setPanel({ type: 'add', kind: id });
  };

  const strip = shown && !loading ? statusStrip(shown, cls) : null;

  return (
    <div className="cf-view">
      <CashFlowHeader
        monthKey={monthKey}
        onMonth={changeMonth}
        firstYear={FIRST_YEAR}
        lastYear={lastYear}
        lastMonthKey={lastMonthKey}
        todayKey={todayKey}
        sort={choices.sort}
        onSort={choices.chooseSort}
        oneTimeOnly={oneTimeOnly}
        onOneTimeOnly={() => setOneTimeOnly((on) => !on)}
      />

      {strip && <StatusStrip strip={strip} cls={cls} />}
      {cls === 'later' && <LockBar monthLong={monthLong} unlocked={unlocked} onUnlocked={setUnlocked} />}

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
              onChoose={choices.chooseAccounts}
              pinned={choices.pinned}
              onPin={choices.choosePinned}
            />
          </aside>
        )}
        <MonthList
          loading={loading}
          found={!failed && shown !== null}
          empty={itemCount === 0}
          monthLong={monthLong}
          cls={cls}
          onToday={() => changeMonth(todayKey)}
        >
          <ChecklistList
            sections={sections}
            monthKey={monthKey}
            cls={cls}
            toggleable={toggleable}
            busyRows={actions.busyRows}
            asking={actions.asking}
            accounts={accounts}
            cardBills={cardBills}
            computedBills={computedBills}
            schedules={schedules}
            actions={rowActions}
            onAdd={add}
          />
        </MonthList>
      </div>

      {panel && (
        <PanelHost
          panel={withAnsweredEnvelope(panel, data)}
          monthKey={panel.monthKey}
          cls={monthClass(panel.monthKey, todayKey)}
          accounts={accounts}
          computedBills={computedBills}
          cardBills={cardBills}
          finish={(message) => void finish(message)}
          spent={() => {
            void reload();
            refreshStore();
          }}
          close={() => setPanel(null)}
          openAdd={(kind) => setPanel({ type: 'add', kind }, panel.monthKey)}
        />
      )}
      {actions.deleting && (
        <ConfirmDialog
          message={`Delete ${quoted(actions.deleting.item.label)}? This cannot be undone.`}
          onCancel={() => actions.setDeleting(null)}
          onConfirm={() => void actions.removeRow(actions.deleting!)}
        />
      )}
    </div>
  );
}
