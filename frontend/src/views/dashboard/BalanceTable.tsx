// Month-end balances by account: the current section (what the user last
// recorded, and this month's projected close) and the forecast months the
// chart shows. Every row opens its month in Cash Flow.
import { useEffect, useState } from 'react';
import type { Account, Bill, ProjectionMonth } from '../../answers';
import { isPayInFullCard } from '../../cards/debt';
import { formatMoney } from '../../format/money';
import { formatMonthLong } from '../../format/months';
import { SectionHeader } from '../../widgets/SectionHeader';
import { ColumnPicker } from './ColumnPicker';
import { prefKeys, readPref, writeListPref } from './prefs';
import { sameIds } from './series';
import {
  actualCell, actualNetWorth, projectedCell, projectedNetWorth, reconcileColumns, shownColumns, type Cell, type Columns,
} from './table';
import { readIdList } from './tiles';

export interface BalanceTableProps {
  accounts: readonly Account[];
  bills: readonly Bill[];
  months: Readonly<Record<string, ProjectionMonth>> | null;
  currentMonth: string;
  // The forecast rows: the months the chart shows.
  windowMonths: readonly string[];
  // False when the chart shows only months after the current one.
  showCurrent: boolean;
  onMonthClick: (month: string) => void;
  showNetWorth: boolean;
  onToggleNetWorth: () => void;
}

function storedColumns() {
  return { order: readIdList(readPref(prefKeys.tableColumns)), hidden: readIdList(readPref(prefKeys.hiddenColumns)) };
}

function storeColumns(columns: Columns) {
  writeListPref(prefKeys.tableColumns, columns.order);
  writeListPref(prefKeys.hiddenColumns, columns.hidden);
}

export function BalanceTable(props: BalanceTableProps) {
  const { accounts, bills, months, currentMonth, windowMonths, showCurrent, onMonthClick, showNetWorth, onToggleNetWorth } = props;
  const [columns, setColumns] = useState<Columns>(() => reconcileColumns(storedColumns(), accounts));

  useEffect(() => {
    const next = reconcileColumns(storedColumns(), accounts);
    if (next.orderChanged) writeListPref(prefKeys.tableColumns, next.order);
    if (next.hiddenChanged) writeListPref(prefKeys.hiddenColumns, next.hidden);
    // Kept when nothing differs, so a showing does not draw the table twice.
    setColumns((was) => (sameIds(was.order, next.order) && sameIds(was.hidden, next.hidden) ? was : { order: next.order, hidden: next.hidden }));
  }, [accounts]);

  const change = (next: Columns) => {
    storeColumns(next);
    setColumns(next);
  };

  const byId = new Map(accounts.map((a) => [String(a.id), a]));
  const shown = shownColumns(columns).flatMap((id) => byId.get(id) ?? []);
  const current = months?.[currentMonth];
  const forecast = windowMonths.flatMap((m) => (months?.[m] ? [months[m]] : []));

  return (
    <div className="balance-table-section">
      <SectionHeader
        title="Account balances"
        action={
          <div className="balance-table-tools">
            <button
              type="button"
              className="btn btn-ghost btn-sm"
              title={showNetWorth ? 'Hide net worth' : 'Show net worth'}
              onClick={onToggleNetWorth}
            >
              {showNetWorth ? '− Net worth' : '+ Net worth'}
            </button>
            <ColumnPicker accounts={accounts} columns={columns} onChange={change} />
          </div>
        }
      />
      <div className="balance-table-wrap" tabIndex={0} role="region" aria-label="Account balances by month">
        <table className="balance-table">
          {showCurrent && (
            <tbody className="balance-current">
              <tr className="balance-head">
                <th className="balance-label">Balance</th>
                {shown.map((a) => (
                  <th key={a.id}>{a.type === 'credit_card' ? `${a.name} *` : a.name}</th>
                ))}
                {showNetWorth && <th>Net worth</th>}
              </tr>
              <tr className="balance-row" onClick={() => onMonthClick(currentMonth)}>
                <td className="balance-label"><span className="balance-label-main">Actual</span> <span className="balance-label-sub">Today</span></td>
                {shown.map((a) => <MoneyCell key={a.id} cell={actualCell(a)} />)}
                {showNetWorth && <NetWorthCell value={actualNetWorth(accounts)} />}
              </tr>
              {current && (
                <tr className="balance-row" onClick={() => onMonthClick(currentMonth)}>
                  <td className="balance-label">
                    <span className="balance-label-main">Projected</span>{' '}
                    {/* A pay-in-full card's cell is its payment due, as in the forecast rows. */}
                    <span className="balance-label-sub">
                      {`${formatMonthLong(currentMonth)} closing${shown.some(isPayInFullCard) ? ' · CC = payment due' : ''}`}
                    </span>
                  </td>
                  {shown.map((a) => <MoneyCell key={a.id} cell={projectedCell(a, current, bills)} />)}
                  {showNetWorth && <NetWorthCell value={projectedNetWorth(current)} />}
                </tr>
              )}
            </tbody>
          )}
          {forecast.length > 0 && (
            <tbody className="balance-forecast">
              <tr className="balance-head">
                <th className="balance-label">Forecast <span className="balance-note">closing · CC = payment due</span></th>
                {shown.map((a) => (
                  <th key={a.id}>
                    {a.name}
                    {isPayInFullCard(a) && <span className="balance-note">payment due</span>}
                  </th>
                ))}
                {showNetWorth && <th>Net worth</th>}
              </tr>
              {forecast.map((month) => (
                <tr
                  key={month.month}
                  className="balance-row"
                  title={`View Cash Flow for ${formatMonthLong(month.month)}`}
                  onClick={() => onMonthClick(month.month)}
                >
                  <td className="balance-label">
                    {formatMonthLong(month.month)} <span className="balance-open">→ Cash Flow</span>
                  </td>
                  {shown.map((a) => <MoneyCell key={a.id} cell={projectedCell(a, month, bills)} />)}
                  {showNetWorth && <NetWorthCell value={month.net_worth} />}
                </tr>
              ))}
            </tbody>
          )}
        </table>
      </div>
      <p className="balance-footnote">
        Checking &amp; savings columns show month-end closing balances. Pay-in-full credit card columns show the{' '}
        <strong>payment due that month</strong> — update your balance after each statement closes to keep projections accurate.
      </p>
    </div>
  );
}

function MoneyCell({ cell }: { cell: Cell }) {
  if (cell.kind === 'none') return <td className="balance-cell balance-none">—</td>;
  return <td className={`balance-cell mono${cell.negative ? ' negative' : ''}`}>{formatMoney(cell.value)}</td>;
}

function NetWorthCell({ value }: { value: number | null }) {
  const negative = value !== null && value < 0;
  return <td className={`balance-cell balance-net-worth mono${negative ? ' negative' : ''}`}>{formatMoney(value)}</td>;
}
