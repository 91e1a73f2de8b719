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

