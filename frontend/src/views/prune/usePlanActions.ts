// What the person does with a plan: change the order or the budget, preview,
// apply and clear. A shown preview stays until the order or the budget
// changes, a reset, or a clear, and Apply sends exactly the request that
// preview answered. Apply writes around the person's own scheduled changes
// and deletes none, so it asks nothing (Clear asks first: `useClearStrategy`).
import { useCallback, useRef, useState } from 'react';
import { Api, type ApiError } from '../../api';
import type { Bill, Id, Projection, StrategyPlan } from '../../answers';
import { plainError } from '../../format/errors';
import type { YearMonth } from '../../format/months';
import { useApp } from '../../store/AppProvider';
import { strategyRequest, type AttackSetup, type BudgetReading, type StrategyRequest } from './prune';
import { useClearStrategy } from './useClearStrategy';
import type { useStoredPlan } from './useStoredPlan';

// A preview's answer with the request it answered.
export interface Previewed {
  plan: StrategyPlan;
  request: StrategyRequest;
}

export interface PlanActionsInput {
  current: YearMonth;
  bills: readonly Bill[];
  setup: AttackSetup | null;
  changeSetup: (next: AttackSetup) => void;
  // The person's own key in the budget.
  typeBudget: (text: string) => void;
  shownIds: Id[];
  // The budget as typed this moment.
  readTyped: () => BudgetReading | null;
  storedPlan: ReturnType<typeof useStoredPlan>;
}

export function usePlanActions({ current, bills, setup, changeSetup, typeBudget, shownIds, readTyped, storedPlan }: PlanActionsInput) {
  const { notify, refreshWorld, projection } = useApp();
  const [result, setShownResult] = useState<Previewed | null>(null);
  // The result last set, drawn or not yet: a key drops a preview only when
  // there is one. React may draw the whole view again for a state set to
  // what it already holds (its shortcut past the drawing only works when the
  // view has no other change under way), so a key does not set it.
  const resultSet = useRef<Previewed | null>(null);
  const setResult = (next: Previewed | null) => {
    resultSet.current = next;
    setShownResult(next);
  };
  // Set once a plan is applied in this showing: the timeline then reads its
  // dates from the projection that includes the plan.
  const [appliedPlan, setAppliedPlan] = useState<StrategyPlan | null>(null);
  // The projection held when the plan was applied: it predates the plan.
  const projectionBeforeApply = useRef<Projection | null>(null);
  const [previewing, setPreviewing] = useState(false);
  const [applying, setApplying] = useState(false);
  // Raised by every change of the order, so an answer for an order the user
  // has since changed is not shown as its result.
  const orderVersion = useRef(0);

  // A changed order or budget drops the shown preview: it no longer describes
  // what Apply would store. A key typed into the budget draws the view again
  // only when a preview is shown or on its way.
  const change = (next: { order: Id[] } | { budgetText: string }) => {
    if (setup === null) return;
    orderVersion.current++;
    if ('order' in next) changeSetup({ ...setup, order: next.order });
    else typeBudget(next.budgetText);
    if (resultSet.current !== null) setResult(null);
  };
  // The setters keep their identity from one drawing to the next, so the
  // parts of the view drawn with them are not drawn again when it is.
  const latestChange = useRef(change);
  latestChange.current = change;
  const setOrder = useCallback((order: Id[]) => latestChange.current({ order }), []);
  const setBudget = useCallback((budgetText: string) => latestChange.current({ budgetText }), []);

  function notifyPlanFailure(error: unknown, fallback: string) {
    const e = error as Partial<ApiError>;
    notify(e.code === 'budget_below_minimum' ? plainError(error) : fallback, 'error');
  }

  const preview = async () => {
    const budgetRead = readTyped();
    if (!budgetRead || budgetRead.reason !== null) return;
    setPreviewing(true);
    const version = orderVersion.current;
    const request = strategyRequest(shownIds, budgetRead);
    try {
      const plan = await Api.previewStrategy(request);
      if (version === orderVersion.current) setResult({ plan, request });
    } catch (error) {
      notifyPlanFailure(error, 'Preview failed — check that each card has an active payment bill');
    } finally {
      setPreviewing(false);
    }
  };

  const apply = async () => {
    if (!result) return;
    setApplying(true);
    const version = orderVersion.current;
    projectionBeforeApply.current = projection;
    let plan: StrategyPlan;
    try {
      plan = await Api.applyStrategy(result.request);
    } catch (error) {
      notifyPlanFailure(error, 'Apply failed');
      setApplying(false);
      return;
    }
    if (version === orderVersion.current) setResult({ plan, request: result.request });
    setAppliedPlan(plan);
    storedPlan.record(plan, result.request.attack_order);
    try {
      await refreshWorld();
      notify('Strategy applied — charts updated');
    } catch (error) {
      // The plan is stored; only the reload of what the views show failed.
      notify(plainError(error), 'error');
    } finally {
      setApplying(false);
    }
  };

  const clearing = useClearStrategy({
    current,
    bills,
    onCleared: () => {
      setResult(null);
      setAppliedPlan(null);
      storedPlan.forget();
    },
  });

  return {
    result, appliedPlan, projectionBeforeApply, previewing, applying,
    setOrder, setBudget,
    preview, apply, ...clearing,
  };
}
