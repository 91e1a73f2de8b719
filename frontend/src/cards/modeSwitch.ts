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
    const labels = [...new Set(loss.plan.map((e) => billLabel?.(e.bill_id)).filter((l) => l !== undefined))];
    const on = labels.length > 0 ? ` (${labels.join(', ')})` : '';
    lines.push(`the Prune plan's ${plural(loss.plan.length, 'scheduled payment', 'scheduled payments')} from ${formatMonthLong(first)}${on}`);
  }
  for (const e of loss.own) lines.push(`${ownChangeText(e)}${on(e)}`);
  if (loss.statement.length > 0) {
    const months = [...new Set(loss.statement.map((e) => e.effective_month))].sort().map(formatMonthLong);
    lines.push(`the statement ${loss.statement.length === 1 ? 'amount' : 'amounts'} entered for ${months.join(', ')}`);
  }
  return lines;
}

// What a mode switch of the card from `month` deletes, as the back end
// removes it: when the applied plan names the card, the plan goes as Clear
// removes it, with its scheduled payments from the month on on every card;
// then the card's payment bill loses what is left from the month on. Nothing
// of the payment bill goes when the card has none.
export function modeSwitchLoss(
  account: Pick<Account, 'id'>, bills: readonly Bill[], entries: readonly ScheduleEntry[], month: MonthKey,
  planNamesCard = false,
): ScheduleLoss {
  const bill = paymentBillOf(account, bills);
  return scheduleLoss(entries, month, (e) =>
    (planNamesCard && e.source === 'prune') || (bill !== undefined && e.bill_id === bill.id));
}

// The question's lines for a mode switch of the card from `month`: what goes
// of its schedule and, when the applied plan (its `attack_order`) names the
// card, the plan's payments on every card, each named by its bill when they
// are on more than one, and the plan itself. Empty when nothing goes.
export function modeSwitchLines(
  account: Pick<Account, 'id'>, bills: readonly Bill[], entries: readonly ScheduleEntry[], month: MonthKey,
  attackOrder: unknown,
): string[] {
  const planned = planNames(attackOrder, account.id);
  const loss = modeSwitchLoss(account, bills, entries, month, planned);
  const onSeveral = loss.plan.some((e) => e.bill_id !== loss.plan[0].bill_id);
  const lines = lossLines(loss, onSeveral ? (id) => bills.find((b) => b.id === id)?.label : undefined);
  if (planned) lines.push('the applied Prune plan, which names this card');
  return lines;
}
