// A card's switch of payment mode (`cc_set_mode`), and what a clear of a
// payment bill's schedule from a month deletes. A mode switch clears the
// card's payment bill from the current month on (plan payments, the person's
// own changes and month overrides, statement amounts) and is refused with the
// code "confirm_required" while such amounts exist; the page then says what
// exactly goes, or, when nothing the person knows of goes, sends the same
// switch confirmed without asking.
import type { ApiError } from '../api';
import type { Account, Bill, CardPaymentType, MonthKey, ScheduleEntry } from '../answers';
import { formatMoney } from '../format/money';
import { formatMonthLong } from '../format/months';
import { isMonthOverride, isTerminator } from './schedule';

export interface ModeSwitch {
  mode: CardPaymentType;
  fixed_amount?: number;
  confirm_wipe_schedule?: boolean;
}

// Whether the applied Prune plan's attack order names the account: a mode
// switch or a delete of the account drops the plan with its payments.
export function planNames(order: unknown, id: number): boolean {
  return Array.isArray(order) && order.some((x) => Number(x) === id);
}

// The refusal that asks for the confirmation.
export function asksToWipePlan(error: unknown): boolean {
  return (error as Partial<ApiError> | null)?.code === 'confirm_required';
}

export function confirmedSwitch(body: ModeSwitch): ModeSwitch {
  return { ...body, confirm_wipe_schedule: true };
}

// The account's payment bill, as the back end's bill list marks it (its one
// rule: what the planner writes into and the mode switch clears); none when
// the list marks none.
export function paymentBillOf(account: Pick<Account, 'id'>, bills: readonly Bill[]): Bill | undefined {
  return bills.find((b) => b.is_payment_bill === true && b.pay_to_account_id === account.id
    && (b.sandbox_session_id === null || b.sandbox_session_id === undefined));
}

// The entries a clear from `month` deletes, as the person knows them: an
// applied plan's payments, their own scheduled changes (month overrides
// included), and the statement amounts they entered. The back end's own
// "back to usual" markers are not listed: nobody made them; nor is what a
// ticked payment paid, which the clear keeps.
export interface ScheduleLoss {
  plan: ScheduleEntry[];
  own: ScheduleEntry[];
  statement: ScheduleEntry[];
}

export function scheduleLoss(
  entries: readonly ScheduleEntry[],
  month: MonthKey,
  cleared: (entry: ScheduleEntry) => boolean,
): ScheduleLoss {
  const loss: ScheduleLoss = { plan: [], own: [], statement: [] };
  for (const e of entries) {
    if (e.sandbox_session_id !== null && e.sandbox_session_id !== undefined) continue;
    if (e.effective_month < month || !cleared(e)) continue;
    if (e.source === 'prune') loss.plan.push(e);
    else if (e.source === 'statement') loss.statement.push(e);
    else if (e.source === 'user') loss.own.push(e);
  }
  return loss;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

function ownChangeText(e: ScheduleEntry): string {
  const month = formatMonthLong(e.effective_month);
  if (isTerminator(e)) return `your return to the usual amount from ${month}`;
  if (isMonthOverride(e)) return `your ${formatMoney(e.amount)} for ${month} only`;
  return `your ${formatMoney(e.amount)} a month from ${month}`;
}

// One line per kind of thing that goes, each naming what it is; `billLabel`
// names the bill when more than one bill's entries are listed.
export function lossLines(loss: ScheduleLoss, billLabel?: (billId: number) => string | undefined): string[] {
  const lines: string[] = [];
  const on = (e: ScheduleEntry) => {
    const label = billLabel?.(e.bill_id);
    return label ? ` (${label})` : '';
  };
  if (loss.plan.length > 0) {
    const first = loss.plan.reduce((m, e) => (e.effective_month < m ? e.effective_month : m), loss.plan[0].effective_month);
    lines.push(`the Prune plan's ${plural(loss.plan.length, 'scheduled payment', 'scheduled payments')} from ${formatMonthLong(first)}`);
  }
  for (const e of loss.own) lines.push(`${ownChangeText(e)}${on(e)}`);
  if (loss.statement.length > 0) {
    const months = [...new Set(loss.statement.map((e) => e.effective_month))].sort().map(formatMonthLong);
    lines.push(`the statement ${loss.statement.length === 1 ? 'amount' : 'amounts'} entered for ${months.join(', ')}`);
  }
  return lines;
}

// What a mode switch of the card from `month` deletes; nothing when the card
// has no payment bill.
export function modeSwitchLoss(
  account: Pick<Account, 'id'>, bills: readonly Bill[], entries: readonly ScheduleEntry[], month: MonthKey,
): ScheduleLoss {
  const bill = paymentBillOf(account, bills);
  return scheduleLoss(entries, month, (e) => bill !== undefined && e.bill_id === bill.id);
}
