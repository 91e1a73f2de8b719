// The account tiles and their quick balance update: which accounts get a
// tile, each tile's balance and status line (payment set-up, a schedule
// entry at work, paid in full, a payoff estimate, or how fresh the balance
// is), and the amounts of the update pop-up.
import type { Account, AccountType, Bill, Id, Projection, ScheduleEntry, StatementWindow } from '../../answers';
import { isDebtType, isPayInFullCard, owedOf } from '../../cards/debt';
import { billsPayingInto, cardPayoff } from '../../cards/payoff';
import { governingScheduleEntry, isMonthOverride } from '../../cards/schedule';
import { paymentBillOf } from '../../cards/modeSwitch';
import { provenanceChip, type ProvenanceTone } from '../../format/labels';
import { formatMoney, sumAmounts, toCents } from '../../format/money';
import { typedAmount } from '../../format/inputRules';
import { monthYearText, parseYearMonth, toMonthInput } from '../../format/months';
import { readJsonList } from '../../storage';
import { groupAccounts } from './series';

export const tileGroups: readonly (readonly AccountType[])[] = [
  ['checking'], ['savings'], ['investment'], ['credit_card'], ['line_of_credit'],
];

export function defaultStatusAccounts(accounts: readonly Account[]): string[] {
  return accounts.filter((a) => a.type === 'checking' || a.type === 'credit_card').map((a) => String(a.id));
}

// A stored JSON list of ids as texts; null when nothing usable is stored.
export function readIdList(text: string | null): string[] | null {
  return readJsonList(text)?.map((v) => String(v)) ?? null;
}

// The chosen accounts that get a tile, by group (other-type accounts never do).
export function tileAccounts(chosen: readonly string[], accounts: readonly Account[]): Account[] {
  const ids = new Set(chosen);
  return groupAccounts(accounts.filter((a) => ids.has(String(a.id))), tileGroups);
}

// A tile's balance: what is owed on a card or line of credit, the signed
// balance of any other account (an overdrawn checking account shows its
// minus).
export function tileBalance(account: Pick<Account, 'type' | 'current_balance'>): number {
  return isDebtType(account.type) ? owedOf(account) : account.current_balance;
}

const DAY_MS = 86_400_000;

// The local date of a "YYYY-MM-DD…" text; null for anything else or an
// impossible date.
function localDate(text: string | null | undefined): Date | null {
  if (!text) return null;
  const parts = text.slice(0, 10).split('-');
  if (parts.length !== 3 || !parts.every((p) => /^\d+$/.test(p))) return null;
  const [y, m, d] = parts.map(Number);
  const date = new Date(y, m - 1, d);
  return date.getFullYear() === y && date.getMonth() === m - 1 && date.getDate() === d ? date : null;
}

// Whole days from the date to today, or null when there is no date.
export function daysSince(text: string | null | undefined, today: Date): number | null {
  const date = localDate(text);
  if (!date) return null;
  const midnight = new Date(today.getFullYear(), today.getMonth(), today.getDate());
  // Rounded, so a day that is 23 or 25 hours long still counts as one.
  return Math.round((midnight.getTime() - date.getTime()) / DAY_MS);
}

export const STALE_AFTER_DAYS = 3;

export function freshnessLabel(text: string | null | undefined, today: Date): string {
  const days = daysSince(text, today);
  if (days === null) return 'never updated';
  // A date ahead of the clock counts as today.
  if (days <= 0) return 'Tended to today';
  if (days === 1) return 'Tended to yesterday';
  if (days <= STALE_AFTER_DAYS) return `Tended to ${days} days ago`;
  return `Needs attention — ${days} days ago`;
}

export function isStale(text: string | null | undefined, today: Date): boolean {
  const days = daysSince(text, today);
  return days === null || days > STALE_AFTER_DAYS;
}

// A debt account's payoff (cards/payoff's one rule), its month written as
// the short month and year in the page's language. Null when nothing is
// owed, or when no payoff can be told.
export interface Payoff {
  month: string;
  estimate: boolean;
}

export function projectedPayoff(
  account: Pick<Account, 'id' | 'current_balance' | 'interest_rate'>,
  paying: readonly Pick<Bill, 'id' | 'display_amount'>[],
  projection: Pick<Projection, 'months'> | null,
  today: Date,
): Payoff | null {
  const payoff = cardPayoff(account, paying, projection?.months, { year: today.getFullYear(), month: today.getMonth() + 1 });
  const ym = parseYearMonth(payoff?.month);
  return payoff && ym ? { estimate: payoff.estimate, month: monthYearText(ym, 'short') } : null;
}

export type TileStatus =
  | { kind: 'setup'; text: string }
  | { kind: 'schedule'; tone: ProvenanceTone | 'tick'; chip: string; amount: string; title: string }
  | { kind: 'paid-in-full'; text: string }
  // A pay-in-full card that still owes: its mode, not a paid balance.
  | { kind: 'pays-in-full'; text: string }
  | { kind: 'payoff'; text: string; title?: string }
  | { kind: 'freshness'; text: string; stale: boolean };

function estimateTitle(projection: Pick<Projection, 'months'> | null): string {
  return projection && Object.keys(projection.months).length > 0
    ? 'The projection still shows a balance at its last month: an estimate from there at the last projected payment.'
    : "No projection is shown: an estimate from today's balance at the card's payment.";
}

// What each payment ticked off this month paid, by bill, from the paying
// cards' statement windows: a window whose month is ticked names what the
// tick kept as its first month's amount.
export function paidThisMonth(windows: readonly (StatementWindow | null | undefined)[]): Map<Id, number> {
  const paid = new Map<Id, number>();
  for (const w of windows)
    if (w?.paid_this_month === true && w.bill_id !== null && typeof w.m1_amount === 'number') paid.set(w.bill_id, w.m1_amount);
  return paid;
}

// The first line that applies: a card with nothing paying it; this month's
// payment ticked off, with what it paid; a schedule entry setting the payment
// this month; paid in full; the payoff month of the projection (an estimate
// only beyond it); else how fresh the balance is.
export function tileStatus(
  account: Account,
  bills: readonly Bill[],
  schedules: ReadonlyMap<number, readonly ScheduleEntry[]>,
  currentMonth: string,
  today: Date,
  projection: Pick<Projection, 'months'> | null = null,
  paid: ReadonlyMap<Id, number> = new Map(),
): TileStatus {
  const card = account.type === 'credit_card';
  // The card's payment bill, as the back end marks it.
  const bill = paymentBillOf(account, bills);
  if (card && !bill) return { kind: 'setup', text: 'No payment scheduled →' };
  const ticked = bill ? paid.get(bill.id) : undefined;
  if (ticked !== undefined) {
    return {
      kind: 'schedule',
      tone: 'tick',
      chip: 'Paid when ticked',
      amount: `${formatMoney(ticked)} paid this month`,
      title: "This month's payment is ticked off in Cash Flow, and this is what it paid when it was ticked. Unticking it there removes it.",
    };
  }
  const entry = bill ? governingScheduleEntry(schedules.get(bill.id), currentMonth) : null;
  if (entry) {
    const chip = provenanceChip(entry.source);
    const month = toMonthInput(entry.effective_month);
    return isMonthOverride(entry)
      ? {
        kind: 'schedule',
        tone: chip.tone,
        chip: chip.text,
        amount: `${formatMoney(entry.amount)} this month`,
        title: `This payment is set for ${month} only, not by the card's usual rule. Other months are unaffected.`,
      }
      : {
        kind: 'schedule',
        tone: chip.tone,
        chip: chip.text,
        amount: `${formatMoney(entry.amount)}/mo`,
        title: `A schedule entry starting ${month} is setting this payment, not the card's usual rule. It keeps applying until a later entry replaces it.`,
      };
  }
  // The tile shows what the card owes beside this line: only a card that owes
  // nothing is paid; one that owes will be paid in full.
  if (isPayInFullCard(account)) {
    return toCents(tileBalance(account)) > 0
      ? { kind: 'pays-in-full', text: 'Will be paid in full' }
      : { kind: 'paid-in-full', text: 'Paid in full ✓' };
  }
  if (card && bill) {
    const payoff = projectedPayoff(account, billsPayingInto(account.id, bills), projection, today);
    if (payoff) {
      return payoff.estimate
        ? { kind: 'payoff', text: `Paid off ~${payoff.month} (estimate)`, title: estimateTitle(projection) }
        : { kind: 'payoff', text: `Paid off ${payoff.month}` };
    }
  }
  return { kind: 'freshness', text: freshnessLabel(account.balance_updated_at, today), stale: isStale(account.balance_updated_at, today) };
}

// The quick update asks for what is owed on cards and lines of credit
// (positive) and for the signed balance of every other account, so merely
// confirming the pop-up never flips an overdrawn account's sign.
export function initialBalanceText(account: Pick<Account, 'type' | 'current_balance'>): string {
  return String(tileBalance(account));
}

export interface PendingCharge {
  description: string;
  amount: string;
}

// Amounts arrive as typed texts; one that does not read as a number counts 0.
export function pendingSum(charges: readonly PendingCharge[]): number {
  return sumAmounts(charges.map((c) => typedAmount(c.amount)));
}

export function quickUpdateTotal(entered: string, charges: readonly PendingCharge[]): number {
  return sumAmounts([typedAmount(entered), pendingSum(charges)]);
}
