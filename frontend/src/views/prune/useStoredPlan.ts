// The plan applied and stored, as far as this page knows it: read once when
// the page opens, then what this showing applies or clears.
import { useEffect, useState } from 'react';
import { Api } from '../../api';
import type { Id, ScheduleEntry, StrategyPlan } from '../../answers';
import { monthKeyOf, type YearMonth } from '../../format/months';
import { firstChangeMonth, planEntriesKey, storedPlanEntries, storedPlanOf, type StoredPlan } from './prune';

export interface AppliedNote {
  debtFreeMonth: string | null;
  firstChangeMonth: string | null;
  // How many payment changes the stored plan holds from this month on.
  changes: number;
}

// The note of a stored plan reopened: its payment changes as stored.
function storedPlanNote(debtFreeMonth: string | null, entries: readonly ScheduleEntry[], month: string): AppliedNote {
  const plan = storedPlanEntries(entries, month);
  return { debtFreeMonth, firstChangeMonth: firstChangeMonth(plan), changes: plan.length };
}

export function useStoredPlan(current: YearMonth) {
  const [applied, setApplied] = useState(false);
  const [stored, setStored] = useState<StoredPlan | null>(null);
  const [note, setNote] = useState<AppliedNote | null>(null);

  useEffect(() => {
    Promise.all([Api.getStrategyConfig(), Api.getAllBillSchedules()]).then(
      ([config, entries]) => {
        if (config === null) return;
        const list = Array.isArray(entries) ? entries : [];
        setApplied(true);
        const storedNote = storedPlanNote(config.debt_free_month, list, monthKeyOf(current));
        // A plan applied meanwhile in this showing has its own note and record.
        setNote((shown) => shown ?? storedNote);
        const plan = storedPlanOf(config, list, monthKeyOf(current));
        setStored((known) => known ?? plan);
      },
      () => undefined,
    );
  }, [current]);

  // The plan this showing applied, in the order sent.
  const record = (plan: StrategyPlan, order: Id[]) => {
    setApplied(true);
    setStored({ order, budget: plan.monthly_budget, entries: planEntriesKey(plan.schedule_entries) });
    setNote({
      debtFreeMonth: plan.debt_free_month,
      firstChangeMonth: firstChangeMonth(plan.schedule_entries),
      changes: plan.schedule_entries.length,
    });
  };

  const forget = () => {
    setApplied(false);
    setStored(null);
    setNote(null);
  };

  return { applied, stored, note, record, forget };
}
