// What the status strip above the checklist says of the month.
import type { ThisMonth } from '../../answers';
import { formatMoney, MINUS, toCents } from '../../format/money';
import { formatMonthLong } from '../../format/months';
import { isFuture, type MonthClass } from './months';
import { allRows, isIncomeKind, shownAmount, sum } from './rows';

export interface StatusStrip {
  icon?: string;
  text: string;
  // The current month's pending amounts, when some items are still open.
  pending?: string;
}

// Pending amounts count unticked items at the amount their rows show, so the
// strip and the rows below it agree for computed card payments, schedule
// entries, seasonal months and escalated bills alike.
export function statusStrip(data: ThisMonth, cls: MonthClass): StatusStrip {
  const month = formatMonthLong(data.month);
  if (isFuture(cls)) return { icon: '🌸', text: `Forecast for ${month} — click any event to edit` };
  if (cls === 'past') return { icon: '◷', text: `Historical record for ${month}` };
  const rows = allRows(data);
  if (rows.length === 0) return { text: 'No events scheduled this month.' };
  const ticked = rows.filter((r) => r.item.completed).length;
  if (ticked === rows.length) return { text: 'All events settled ✓' };
  const open = rows.filter((r) => !r.item.completed);
  const income = sum(open.filter((r) => isIncomeKind(r.kind)).map((r) => shownAmount(r.item)));
  const outflow = sum(open.filter((r) => r.kind === 'bill' || r.kind === 'one_time_expense').map((r) => shownAmount(r.item)));
  return {
    text: `${ticked} of ${rows.length} settled`,
    pending: `${pendingSide(income, '+')} · ${pendingSide(outflow, MINUS)} pending`,
  };
}

// One side of the pending line always carries its sign, $0.00 included, so the
// line reads the same whichever side has run out; a side that sums below
// zero (negative amounts typed in) shows the other sign rather than two.
function pendingSide(value: number, sign: '+' | typeof MINUS): string {
  const text = formatMoney(Math.abs(value));
  if (toCents(value) >= 0) return `${sign}${text}`;
  return `${sign === '+' ? MINUS : '+'}${text}`;
}
