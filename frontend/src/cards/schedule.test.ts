import { describe, expect, it } from 'vitest';
import { governingScheduleEntry, type ScheduleRuleEntry as ScheduleEntry } from './schedule';

let nextId = 1;
function entry(effective_month: string, amount: number | null, extra: Partial<ScheduleEntry> = {}): ScheduleEntry {
  return { id: nextId++, bill_id: 7, effective_month, amount, one_month: 0, is_terminator: 0, sandbox_session_id: null, ...extra };
}

const base300 = entry('2026-01-01', 300);
const base350 = entry('2026-06-01', 350);
const resumeApr = entry('2026-04-01', 0, { is_terminator: 1 });
const overrideMar = entry('2026-03-01', 99, { one_month: 1 });
const overrideTermMar = entry('2026-03-01', 0, { one_month: 1, is_terminator: true });
const sandboxOverrideMar = entry('2026-03-01', 5, { one_month: 1, sandbox_session_id: 3 });

describe('governingScheduleEntry', () => {
  it.each<[string, ScheduleEntry[] | null, string, ScheduleEntry | null]>([
    ['no entries', [], '2026-03-01', null],
    ['missing list', null, '2026-03-01', null],
    ['a base entry governs its month and later ones', [base300], '2026-05-01', base300],
    ['a base entry does not reach back before its month', [base300], '2025-12-01', null],
    ['a month override beats the running entry in its month', [base300, overrideMar], '2026-03-01', overrideMar],
    ['a month override speaks for its own month only', [base300, overrideMar], '2026-02-01', base300],
    ['a one-month terminator hides every longer-running entry', [base300, overrideTermMar], '2026-03-01', null],
    ['a longer-running terminator gives none', [base300, resumeApr], '2026-05-01', null],
    ['until a later entry replaces it', [base300, resumeApr, base350], '2026-06-01', base350],
    ['entries are taken in month order, not list order', [base350, base300], '2026-07-01', base350],
    ['sandbox rows never count', [base300, sandboxOverrideMar], '2026-03-01', base300],
    ['a missing amount counts as a terminator', [base300, entry('2026-02-01', null)], '2026-02-01', null],
  ])('%s', (_name, entries, month, expected) => {
    expect(governingScheduleEntry(entries, month)).toBe(expected);
  });

  it('the last entry of a month in list order decides', () => {
    const a = entry('2026-03-01', 10);
    const b = entry('2026-03-01', 20);
    expect(governingScheduleEntry([b, base300, a], '2026-03-01')).toBe(a);
    const o1 = entry('2026-03-01', 1, { one_month: true });
    const o2 = entry('2026-03-01', 0, { one_month: 1, is_terminator: 1 });
    expect(governingScheduleEntry([o2, o1], '2026-03-01')).toBe(o1);
    expect(governingScheduleEntry([o1, o2], '2026-03-01')).toBeNull();
  });
});
