// The previews the view asks of the back end's planner on its own: one of
// every listed card without a budget, which gives each card's minimum and the
// default budget, and the previews of the orders weighed for the
// recommendation.
import { useEffect, useRef, useState } from 'react';
import { Api } from '../../api';
import type { Bill, Id, StrategyPlan } from '../../answers';
import {
  figuresOf, ordersToTry, readBudget, recommendationOf, type PlanFigures, type PruneCandidate, type Recommendation,
} from './prune';
import type { TypedBudget } from './useAttackSetup';

const idsKey = (cards: readonly PruneCandidate[]) => cards.map((c) => c.id).join(',');

// The back end's minimums and default budget for the cards listed, asked
// again whenever the cards or their bills change.
export function usePlanFigures(listed: readonly PruneCandidate[], bills: readonly Bill[]): PlanFigures | null {
  const [figures, setFigures] = useState<PlanFigures | null>(null);
  const listedKey = idsKey(listed);
  useEffect(() => {
    if (listedKey === '') return;
    let live = true;
    Api.previewStrategy({ attack_order: listedKey.split(',').map(Number), monthly_budget: null }).then(
      (plan) => { if (live) setFigures(figuresOf(plan)); },
      () => { if (live) setFigures(null); },
    );
    return () => { live = false; };
  }, [listedKey, bills]);
  return figures;
}

export interface RecommendationInput {
  listed: readonly PruneCandidate[];
  // The listed cards with the back end's minimums.
  candidates: readonly PruneCandidate[];
  figures: PlanFigures | null;
  // The budget as typed, heard key by key without drawing the view, and the
  // cards' combined minimum it is read against.
  budget: TypedBudget;
  minimum: number | null;
  // The order as set, kept when no order weighed finishes.
  order: Id[] | undefined;
}

// The back end's fastest order for the budget shown, or why there is none,
// once the previews have ended; null until then. Each order weighed is
// previewed at the budget as typed (the minimums while the field is empty); a
// budget the field refuses keeps the last one. Previews run one after
// another, after a pause in typing, and a newer budget or card list drops
// older answers.
export function useRecommendation({ listed, candidates, figures, budget, minimum, order }: RecommendationInput): Recommendation | null {
  const [recommendation, setRecommendation] = useState<Recommendation | null>(null);
  const listedKey = idsKey(listed);
  // What a run started now reads: the latest drawing's cards, order and minimum.
  const latest = useRef({ candidates, order, minimum });
  latest.current = { candidates, order, minimum };
  // Follows the budget typed (and a new minimum) to a new run when the budget read changes.
  const follow = useRef<() => void>(() => {});
  useEffect(() => {
    if (figures === null || listed.length === 0) return;
    // The budget of the run under way (undefined: none yet; null: a refused budget, no run).
    let running: string | null | undefined;
    let stop = () => {};
    follow.current = () => {
      const read = readBudget(budget.text(), latest.current.minimum);
      const budgetKey = read.reason === null ? String(read.budget) : null;
      if (budgetKey === running) return;
      running = budgetKey;
      stop();
      stop = () => {};
      if (budgetKey === null) return;
      let live = true;
      const { candidates: weighedCards, order: setOrder } = latest.current;
      const timer = setTimeout(async () => {
        const tried: { order: Id[]; plan: StrategyPlan | null }[] = [];
        for (const weighed of ordersToTry(weighedCards)) {
          if (!live) return;
          const plan = await Api.previewStrategy({ attack_order: weighed, monthly_budget: read.budget }).catch(() => null);
          tried.push({ order: weighed, plan });
        }
        if (live) setRecommendation(recommendationOf(tried, setOrder ?? weighedCards.map((c) => c.id)));
      }, 300);
      stop = () => {
        live = false;
        clearTimeout(timer);
      };
    };
    follow.current();
    const unlisten = budget.listen(() => follow.current());
    return () => {
      unlisten();
      stop();
      follow.current = () => {};
    };
    // The cards weighed change with `listedKey` and their minimums with
    // `figures`; a new shown order alone asks nothing again.
  }, [figures, listedKey, budget]);
  // A new minimum can refuse the budget typed, or take it again.
  useEffect(() => follow.current(), [minimum]);
  return recommendation;
}
