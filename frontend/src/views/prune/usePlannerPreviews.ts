// The previews the view asks of the back end's planner on its own: one of
// every listed card without a budget, which gives each card's minimum and the
// default budget, and the previews of the orders weighed for the
// recommendation.
import { useEffect, useState } from 'react';
import { Api } from '../../api';
import type { Bill, Id, StrategyPlan } from '../../answers';
import {
  figuresOf, ordersToTry, recommendationOf, type BudgetReading, type PlanFigures, type PruneCandidate, type Recommendation,
} from './prune';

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
  budgetRead: BudgetReading | null;
  // The order as set, kept when no order weighed finishes.
  order: Id[] | undefined;
}

// The back end's fastest order for the budget shown, or why there is none,
// once the previews have ended; null until then. Each order weighed is
// previewed at the budget as typed (the minimums while the field is empty); a
// budget the field refuses keeps the last one. Previews run one after
// another, after a pause in typing, and a newer budget or card list drops
// older answers.
export function useRecommendation({ listed, candidates, figures, budgetRead, order }: RecommendationInput): Recommendation | null {
  const [recommendation, setRecommendation] = useState<Recommendation | null>(null);
  const listedKey = idsKey(listed);
  const budgetKey = budgetRead && budgetRead.reason === null ? String(budgetRead.budget) : null;
  useEffect(() => {
    if (budgetKey === null || figures === null || listed.length === 0) return;
    let live = true;
    const budget = budgetKey === 'null' ? null : Number(budgetKey);
    const timer = setTimeout(async () => {
      const tried: { order: Id[]; plan: StrategyPlan | null }[] = [];
      for (const weighed of ordersToTry(candidates)) {
        if (!live) return;
        const plan = await Api.previewStrategy({ attack_order: weighed, monthly_budget: budget }).catch(() => null);
        tried.push({ order: weighed, plan });
      }
      if (live) setRecommendation(recommendationOf(tried, order ?? candidates.map((c) => c.id)));
    }, 300);
    return () => {
      live = false;
      clearTimeout(timer);
    };
    // The cards weighed change with `listedKey` and their minimums with
    // `figures`; a new shown order alone asks nothing again.
  }, [budgetKey, figures, listedKey]);
  return recommendation;
}
