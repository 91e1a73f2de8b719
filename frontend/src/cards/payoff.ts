// When a card or line of credit is paid off, read from the projection the
// page holds rather than worked out again, so every date shown agrees with
// the chart.
import type { Id, MonthKey, ProjectionMonth } from '../answers';
import { toCents } from '../format/money';

// A debt account's payoff month in a projection: the first month whose
// closing balance owes nothing (in cents) after a month, or today's balance,
// that owed something, which is the month the chart marks paid off. None when
// nothing is owed or the projection does not reach it.
export function projectionPayoffMonth(
  accountId: Id, owedNow: number, months: Readonly<Record<MonthKey, ProjectionMonth>> | null | undefined,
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
