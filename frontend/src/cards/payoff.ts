// When a card or line of credit is paid off, read from the projection the
// page holds rather than worked out again, so every date shown agrees with
// the chart.
import type { Account, Bill, Id, MonthKey, ProjectionMonth } from '../answers';
import { toCents } from '../format/money';
import { addMonths, monthKeyOf, parseYearMonth, type YearMonth } from '../format/months';

type Months = Readonly<Record<MonthKey, ProjectionMonth>> | null | undefined;

// A debt account's payoff month in a projection: the first month whose
// closing balance owes nothing (in cents) after a month, or today's balance,
// that owed something, which is the month the chart marks paid off. None when
// nothing is owed or the projection does not reach it.
export function projectionPayoffMonth(
  accountId: Id, owedNow: number, months: Months,
): MonthKey | null {
  let owedBefore = toCents(Math.abs(owedNow));
  for (const m of Object.values(months ?? {})) {
    const balance = m.account_balances[String(accountId)];
    if (balance === null || balance === undefined) continue;
    const owed = toCents(Math.max(0, -balance));
    if (owed === 0 && owedBefore > 0) return m.month;
    owedBefore = owed;
  }
  return null;
}


// No payoff is looked for further ahead than this many months. A payoff in
// the last of them counts, as a projection counts its own last month.
export const PAYOFF_HORIZON_MONTHS = 600;

// Whole months until a balance is paid off at a monthly payment, by the
// projection's rules: each month the balance grows by a month's interest at
// the annual rate / 12 and shrinks by the payment, rounded to cents, and it is
// paid off once it owes nothing in cents. Null when nothing is owed, without
// a positive payment, or when it takes longer than the horizon (a payment
// that does not cover the interest never pays it off).
export function monthsToPayOff(
  balance: number | null | undefined, annualRate: number | null | undefined, payment: number | null | undefined,
): number | null {
  if (payment == null || !(payment > 0) || balance == null || !(toCents(balance) > 0)) return null;
  const monthly = (annualRate ?? 0) / 12;
  let owed = balance;
  for (let month = 1; month <= PAYOFF_HORIZON_MONTHS; month++) {
    owed = toCents(owed * (1 + monthly) - payment) / 100;
    if (owed <= 0) return month;
  }
  return null;
}

// A card's payoff month, the one every view shows for it (the Dashboard's
// tile, Prune's "At current pace"): the projection's own month when the
// projection reaches it; beyond its last month, an estimate (said to be
// one) from what that month still owes, at what the bills paying into the
// card paid there together; without a projection, from today's balance at
// those bills' own payments. None when nothing is owed or the payment never
// pays it off.
export interface CardPayoff {
  month: MonthKey;
  estimate: boolean;
}

type PayingBill = Pick<Bill, 'id' | 'display_amount'>;

// The bills paying into a debt account: its payment bill and any other bill
// the person sends there. Every one of them lowers what it owes, so a payoff
// month and the payment beside it count them all.
export function billsPayingInto<B extends Pick<Bill, 'pay_to_account_id'>>(accountId: Id, bills: readonly B[]): B[] {
  return bills.filter((b) => b.pay_to_account_id === accountId);
}

// What the bills pay in one month of the projection (a bill the month does
// not list pays nothing then), or null when the projection has no such month.
function paidInMonth(paying: readonly PayingBill[], month: ProjectionMonth | undefined): number | null {
  if (!month) return null;
  let cents = 0;
  for (const b of paying) cents += toCents(month.bills_applied[String(b.id)] ?? 0);
  return cents / 100;
}

function ownPayments(paying: readonly PayingBill[]): number | null {
  if (paying.length === 0) return null;
  let cents = 0;
  for (const b of paying) cents += toCents(b.display_amount ?? 0);
  return cents / 100;
}

export function cardPayoff(
  account: Pick<Account, 'id' | 'current_balance' | 'interest_rate'>,
  paying: readonly PayingBill[],
  months: Months,
  current: YearMonth,
): CardPayoff | null {
  const paid = projectionPayoffMonth(account.id, account.current_balance, months);
  if (paid !== null) return { month: paid, estimate: false };
  let owed = Math.abs(account.current_balance);
  let from = current;
  let payment = ownPayments(paying);
  for (const m of Object.values(months ?? {})) {
    const balance = m.account_balances[String(account.id)];
    const ym = parseYearMonth(m.month);
    if (balance === null || balance === undefined || !ym) continue;
    owed = Math.max(0, -balance);
    from = ym;
    if (paying.length > 0) payment = paidInMonth(paying, m);
  }
  if (toCents(owed) === 0) return null;
  const count = monthsToPayOff(owed, account.interest_rate, payment);
  return count === null ? null : { month: monthKeyOf(addMonths(from, count)), estimate: true };
}

// What the bills paying into the card pay this month as the projection has
// it (a plan's payment while one is applied), else their own payments: the
// figure a payoff month of cardPayoff is reached with.
export function cardPaymentThisMonth(paying: readonly PayingBill[], months: Months, current: YearMonth): number | null {
  if (paying.length === 0) return null;
  return paidInMonth(paying, months?.[monthKeyOf(current)]) ?? ownPayments(paying);
}
