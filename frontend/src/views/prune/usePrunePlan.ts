// The data of the Prune view: the cards a plan can take (and those it leaves
// out), the back end's figures for them, the order and budget set, the
// recommendation, the stored plan and what the person does with a plan.
//
// Every payoff date shown (at current pace, the debt-free month, an applied
// plan's timeline) is read from the projection the page holds, once one that
// includes the applied plan has arrived.
import { useCallback, useMemo, useState } from 'react';
import type { Id, StrategyPlan } from '../../answers';
import { currentYearMonth } from '../../format/months';
import { useApp } from '../../store/AppProvider';
import {
  changesNothing, combinedMinimum, leftOutCards, planWithProjectedPayoffs, projectedDebtFreeMonth, pruneCandidates, readBudget, withMinimums,
} from './prune';
import { useAttackSetup } from './useAttackSetup';
import { usePlanActions } from './usePlanActions';
import { usePlanFigures, useRecommendation } from './usePlannerPreviews';
import { useStoredPlan } from './useStoredPlan';

export function usePrunePlan() {
  const { accounts, bills, projection, projecting } = useApp();
  const [current] = useState(currentYearMonth);
  const listed = useMemo(() => pruneCandidates(accounts, bills), [accounts, bills]);
  const leftOut = useMemo(() => leftOutCards(accounts, bills), [accounts, bills]);
  const figures = usePlanFigures(listed, bills);
  const candidates = useMemo(() => withMinimums(listed, figures), [listed, figures]);
  const storedPlan = useStoredPlan(current);
  const { setup, budget, change, type } = useAttackSetup(candidates, figures, storedPlan.stored);

  const byId = useMemo(() => new Map(candidates.map((c) => [c.id, c])), [candidates]);
  // Follows the order only: a key typed into the budget leaves it (and what is drawn from it) as it was.
  const order = setup?.order;
  const shownOrder = useMemo(
    () => (order ? order.filter((id) => byId.has(id)).map((id) => byId.get(id)!) : []),
    [order, byId],
  );
  const minimum = useMemo(() => combinedMinimum(candidates), [candidates]);
  // The budget as typed is read when it is used: the view is not drawn again
  // for a key (the field and Preview follow it on their own).
  const readTyped = useCallback(() => (setup ? readBudget(budget.text(), minimum) : null), [setup, budget, minimum]);
  const recommendation = useRecommendation({ listed, candidates, figures, budget, minimum, order: setup?.order });
  const recommended = useMemo(
    () => (recommendation?.none === null ? recommendation.order : []).filter((id) => byId.has(id)).map((id) => byId.get(id)!),
    [recommendation, byId],
  );

  const shownIds = useMemo(() => shownOrder.map((c) => c.id), [shownOrder]);
  const actions = usePlanActions({ current, bills, setup, changeSetup: change, typeBudget: type, shownIds, readTyped, storedPlan });

  // The projection made after the last apply of this showing, once it has arrived.
  const fresh = projection !== null && projection !== actions.projectionBeforeApply.current && !projecting;

  // An applied plan's dates come from that projection; a preview shows the planner's own.
  function timeline(plan: StrategyPlan): { plan: StrategyPlan; beyond?: Set<Id> } {
    return plan === actions.appliedPlan && fresh ? planWithProjectedPayoffs(plan, projection.months) : { plan };
  }

  // The debt-free month of the applied plan's cards as the forecast shows it;
  // the plan's own until a projection that includes it has arrived.
  const planIds = actions.appliedPlan?.attack_order.map((c) => c.acct_id) ?? storedPlan.stored?.order ?? [];
  const projectedDebtFree = fresh ? projectedDebtFreeMonth(planIds, accounts, projection.months) : undefined;
  const { note } = storedPlan;
  const shownNote = note && projectedDebtFree !== undefined ? { ...note, debtFreeMonth: projectedDebtFree } : note;

  const { result } = actions;
  const nothingToApply = result !== null && storedPlan.applied && changesNothing(result.plan, result.request, storedPlan.stored);

  return {
    current, months: projection?.months ?? null, bills, candidates, leftOut, setup, budget, shownOrder, shownIds, minimum,
    recommendation, recommended, applied: storedPlan.applied, shownNote, nothingToApply, timeline, ...actions,
  };
}
