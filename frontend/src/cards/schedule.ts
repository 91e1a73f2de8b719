// Which bill schedule entry sets a bill's amount in a given month.
//
// A month override (`one_month`) speaks for its own month only and beats
// every longer-running entry there; otherwise the latest entry starting in or
// before the month governs. Either way a terminator ("resume": back to the
// bill's usual amount) means no entry governs. Sandbox rows never count.

import { groupBy } from '../lists/groupBy';

// What the rule reads of an entry. It takes the flags as 0/1 or as booleans,
// and a missing amount as a terminator; callers get back their own rows.
export interface ScheduleRuleEntry {
  id: number;
  bill_id: number;
  effective_month: string;
  amount: number | null;
  label?: string | null;
  source?: string | null;
  one_month?: number | boolean | null;
  is_terminator?: number | boolean | null;
  sandbox_session_id?: number | null;
  created_at?: string | null;
}

const isOn = (flag: unknown) => flag === 1 || flag === true;

// A month override speaks for its own month only.
export function isMonthOverride(entry: Pick<ScheduleRuleEntry, 'one_month'>): boolean {
  return isOn(entry.one_month);
}

export function isTerminator(entry: ScheduleRuleEntry): boolean {
  return isOn(entry.is_terminator) || entry.amount === null || entry.amount === undefined;
}

export function governingScheduleEntry<E extends ScheduleRuleEntry>(
  entries: readonly E[] | null | undefined,
  monthKey: string,
): E | null {
  if (!entries || entries.length === 0) return null;
  const live = entries.filter((e) => e.sandbox_session_id === null || e.sandbox_session_id === undefined);

  const overrides = live.filter((e) => isMonthOverride(e) && e.effective_month === monthKey);
  if (overrides.length > 0) {
    const last = overrides[overrides.length - 1];
    return isTerminator(last) ? null : last;
  }

  // A stable sort keeps entries of one month in their list order.
  const running = live
    .filter((e) => !isMonthOverride(e) && e.effective_month <= monthKey)
    .sort((a, b) => (a.effective_month < b.effective_month ? -1 : a.effective_month > b.effective_month ? 1 : 0));
  const last = running[running.length - 1];
  return !last || isTerminator(last) ? null : last;
}

// The entries of each bill, by bill id, each list in the answer's order.
export function groupSchedules<E extends Pick<ScheduleRuleEntry, 'bill_id'>>(entries: readonly E[]): Map<number, E[]> {
  return groupBy(entries, (e) => e.bill_id);
}
