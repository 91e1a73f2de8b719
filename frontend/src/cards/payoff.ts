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
// one) from what that month still owes, at the payment the card's payment
// bill made there; without a projection, from today's balance at the bill's
// payment. None when nothing is owed or the payment never pays it off.
export interface CardPayoff {
  month: MonthKey;
  estimate: boolean;
}

export function cardPayoff(
  account: Pick<Account, 'id' | 'current_balance' | 'interest_rate'>,
  bill: Pick<Bill, 'id' | 'display_amount'> | undefined,
  months: Months,
  current: YearMonth,
): CardPayoff | null {
  const paid = projectionPayoffMonth(account.id, account.current_balance, months);
  if (paid !== null) return { month: paid, estimate: false };
  let owed = Math.abs(account.current_balance);
  let from = current;
  let payment = bill?.display_amount ?? null;
  for (const m of Object.values(months ?? {})) {
    const balance = m.account_balances[String(account.id)];
    const ym = parseYearMonth(m.month);
    if (balance === null || balance === undefined || !ym) continue;
    owed = Math.max(0, -balance);
    from = ym;
    const applied = bill ? m.bills_applied[String(bill.id)] : null;
    if (applied !== null && applied !== undefined) payment = applied;
  }
  if (toCents(owed) === 0) return null;
  const count = monthsToPayOff(owed, account.interest_rate, payment);
  return count === null ? null : { month: monthKeyOf(addMonths(from, count)), estimate: true };
}

// What the card's payment bill pays this month as the projection has it (a
// plan's payment while one is applied), else the bill's own payment: the
// figure a payoff month of cardPayoff is reached with.
export function cardPaymentThisMonth(
  bill: Pick<Bill, 'id' | 'display_amount'> | undefined, months: Months, current: YearMonth,
): number | null {
  if (!bill) return null;
  const applied = months?.[monthKeyOf(current)]?.bills_applied[String(bill.id)];
  return applied ?? bill.display_amount ?? null;
}
