// One row of the checklist: its tick box, label, amount and controls. A click
// on the row opens its editor; the controls inside it do not.
import { memo, type MouseEvent, type ReactNode } from 'react';
import type { Account, ScheduleEntry } from '../../answers';
import { ProvenanceChip } from '../../cards/ProvenanceChip';
import { isMonthOverride } from '../../cards/schedule';
import { formatMoney, formatSignedMoney } from '../../format/money';
import { toMonthInput } from '../../format/months';
import { routeText } from '../../oneTime/items';
import { Badge } from '../../widgets/Badge';
import { Spinner } from '../../widgets/Spinner';
import { Button } from '../../widgets/Button';
import { envelopeRowFigures } from './editors/editors';
import { paidAmountUnknown } from './cardPayments';
import { isFuture, type MonthClass } from './months';
import { isIncomeKind, isOneTimeKind, shownAmount, tickQuestion, tickTitle, type Row } from './rows';

// The row's actions, each given the row: the same functions from one render
// to the next, so a row whose data did not change is not drawn again.
export interface RowActions {
  onTick: (row: Row) => void;
  onAnswer: (row: Row, yes: boolean) => void;
  onOpen: (row: Row) => void;
  onPayDifferent: (row: Row) => void;
  onToggleLock: (row: Row) => void;
  onDelete: (row: Row) => void;
}

export interface ChecklistItemProps extends RowActions {
  row: Row;
  // The row's place among its section's rows (from 1), and their count: a
  // long section draws only the rows in sight.
  position?: number;
  setSize?: number;
  cls: MonthClass;
  toggleable: boolean;
  busy: boolean;
  // The future month's question is open on this row.
  asking: boolean;
  accounts: readonly Account[];
  // A card's own payment bill: it carries the Auto / Locked badge.
  cardPayment: boolean;
  // A bill whose payment the projection computes: it can be paid differently.
  computedPayment: boolean;
  // The schedule entry that sets an open bill's amount this month.
  entry: ScheduleEntry | null;
}

// Runs a control's action without the row's click.
const only = (action: () => void) => (e: MouseEvent) => {
  e.stopPropagation();
  action();
};

function provenanceTitle(entry: ScheduleEntry): string {
  const month = toMonthInput(entry.effective_month);
  return isMonthOverride(entry)
    ? `This amount is set for ${month} only, not from the bill's usual amount. Other months are unaffected.`
    : `This amount comes from a schedule entry starting ${month}, not from the bill's usual amount. It keeps applying until a later entry replaces it.`;
}

function Amount({ row }: { row: Row }) {
  if (row.kind === 'bill' && paidAmountUnknown(row.item)) {
    return (
      <span
        className="cf-amount is-muted"
        title="This payment was ticked off by an earlier version of Tillora, which did not keep the amount paid."
      >
        amount not kept
      </span>
    );
  }
  const amount = shownAmount(row.item);
  if (row.kind === 'one_time_transfer') return <span className="cf-amount mono is-muted">{formatMoney(amount)}</span>;
  if (isIncomeKind(row.kind)) return <span className="cf-amount mono positive">{formatSignedMoney(amount, '+')}</span>;
  return <span className="cf-amount mono negative">{formatSignedMoney(amount, '−')}</span>;
}

// The same row: of the same kind, its item's fields the same values (a
// month's answer makes new objects for the rows a month step leaves alone).
function sameRow(a: Row, b: Row): boolean {
  if (a === b) return true;
  if (a.kind !== b.kind) return false;
  if (a.kind === 'bill' && b.kind === 'bill' && a.advice !== b.advice) return false;
  const x = a.item as unknown as Record<string, unknown>;
  const y = b.item as unknown as Record<string, unknown>;
  const keys = Object.keys(x);
  return keys.length === Object.keys(y).length && keys.every((k) => Object.is(x[k], y[k]));
}

function sameProps(a: ChecklistItemProps, b: ChecklistItemProps): boolean {
  for (const key of Object.keys(a) as (keyof ChecklistItemProps)[]) {
    if (key === 'row' ? !sameRow(a.row, b.row) : !Object.is(a[key], b[key])) return false;
  }
  return true;
}

export const ChecklistItem = memo(function ChecklistItem(props: ChecklistItemProps) {
  const { row, cls, toggleable, busy, accounts, entry } = props;
  const { item } = row;
  const future = isFuture(cls);
  const bill = row.kind === 'bill' ? row.item : null;

  let tick: ReactNode;
  if (toggleable) {
    tick = (
      <button
        type="button"
        className={`cf-tick${item.completed ? ' is-done' : ''}${item.completed && future ? ' is-early' : ''}`}
        title={tickTitle(row, cls)}
        aria-label={`${tickTitle(row, cls)}: ${item.label}`}
        aria-pressed={item.completed}
        disabled={busy}
        onClick={only(() => props.onTick(row))}
      >
        {busy ? <Spinner size="sm" /> : item.completed ? '✓' : null}
      </button>
    );
  } else {
    // Not tickable here: a forecast dot, or the tick of a settled item.
    tick = <span className={`cf-dot${item.completed ? ' is-done' : ''}`} aria-hidden="true">{item.completed ? '✓' : null}</span>;
  }

  const envelope = bill ? envelopeRowFigures(bill, cls === 'current') : null;
  let detail: ReactNode = null;
  if (row.kind === 'one_time_transfer') {
    detail = routeText(row.item, accounts);
  } else if (bill && !bill.is_envelope && bill.category) {
    detail = bill.category;
  }

  return (
    <li className={`cf-row${item.completed ? ' is-completed' : ''}`} aria-posinset={props.position} aria-setsize={props.setSize}>
      <div
        className="cf-row-main"
        title="Click to edit"
        tabIndex={0}
        onClick={() => props.onOpen(row)}
        onKeyDown={(e) => {
          if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
            e.preventDefault();
            props.onOpen(row);
          }
        }}
      >
        {tick}
        <div className="cf-row-text">
          <div className="cf-row-label">
            <span className="cf-label" title={item.label ?? undefined}>{item.label}</span>
            {item.completed && future && <Badge variant="info">Early</Badge>}
            {isOneTimeKind(row.kind) && <span className="cf-tag">one-time</span>}
            {bill?.is_envelope ? <Badge variant="warning">Spending</Badge> : null}
          </div>
          {envelope ? (
            <div className="cf-row-sub mono">
              {formatMoney(envelope.remaining)} of {formatMoney(envelope.budget)} remaining
            </div>
          ) : null}
          {detail !== null && <div className="cf-row-sub">{detail}</div>}
          {row.kind === 'bill' && row.advice ? <div className="cf-row-sub cf-row-advice">{row.advice}</div> : null}
        </div>
        <div className="cf-row-side">
          {entry && (
            <span className="cf-chip" title={provenanceTitle(entry)}>
              <ProvenanceChip source={entry.source} />
            </span>
          )}
          {bill && !bill.completed && props.computedPayment && (
            <button type="button" className="cf-icon" title="Pay a different amount this month" onClick={only(() => props.onPayDifferent(row))}>
              ⇕
            </button>
          )}
          <Amount row={row} />
          {bill && props.cardPayment ? (
            <button
              type="button"
              className={`cf-lock${bill.is_locked ? ' is-locked' : ''}`}
              title={bill.is_locked ? 'Locked — click to unlock' : 'Auto — click to lock'}
              onClick={only(() => props.onToggleLock(row))}
            >
              {bill.is_locked ? 'Locked' : 'Auto'}
            </button>
          ) : null}
          <span className="cf-edit" aria-hidden="true">✎</span>
          {isOneTimeKind(row.kind) && (
            <button type="button" className="cf-icon cf-delete" title="Delete" aria-label={`Delete ${item.label}`} onClick={only(() => props.onDelete(row))}>
              ✕
            </button>
          )}
        </div>
      </div>
      {props.asking && (
        <div className="cf-ask" role="group">
          <span>{tickQuestion(row)}</span>
          <Button size="sm" onClick={() => props.onAnswer(row, true)} disabled={busy}>{busy ? '…' : 'Yes'}</Button>
          <Button size="sm" variant="ghost" onClick={() => props.onAnswer(row, false)} disabled={busy}>Cancel</Button>
        </div>
      )}
    </li>
  );
}, sameProps);
