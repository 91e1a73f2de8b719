// The back end's fastest order for the budget shown, each card with why it
// holds its place, and the way back to it from an order of one's own.
import { memo } from 'react';
import type { Id } from '../../answers';
import { formatMoney } from '../../format/money';
import { Button } from '../../widgets/Button';
import { attackReason, formatApr, sameOrder, type PruneCandidate, type Recommendation } from './prune';

export interface RecommendedOrderProps {
  // Null until the planner's previews have answered.
  recommendation: Recommendation | null;
  recommended: readonly PruneCandidate[];
  candidates: readonly PruneCandidate[];
  shownIds: readonly Id[];
  onReset: (order: Id[]) => void;
}

export const RecommendedOrder = memo(function RecommendedOrder({
  recommendation, recommended, candidates, shownIds, onReset,
}: RecommendedOrderProps) {
  const recommendedIds = recommended.map((c) => c.id);
  return (
    <section className="prune-section prune-panel">
      <div className="prune-panel-head">
        <h2 className="prune-heading">Recommended attack order</h2>
        {recommendation !== null && recommendation.none === null && !sameOrder(shownIds, recommendedIds) && (
          <Button variant="secondary" size="sm" onClick={() => onReset(recommendedIds)}>↺ Reset to recommended order</Button>
        )}
      </div>
      <p className="prune-hint">
        Based on your balances, APRs, and payment amounts, this order gets you debt-free the fastest at the budget
        below, as the planner previews each order; Preview shows its payoff dates.
      </p>
      {recommendation === null && <p className="muted prune-hint">Working out the fastest order…</p>}
      {recommendation?.none && <p className="muted prune-hint" role="status">{recommendation.none}</p>}
      <ol className="prune-recommended">
        {recommended.map((card, i) => (
          <li key={card.id}>
            <div className="prune-recommended-row">
              <span className="prune-card-name">{card.name}</span>
              <span className="prune-figures mono">
                {formatMoney(card.current_balance)}{' · '}{formatApr(card.interest_rate)}
              </span>
            </div>
            <span className="prune-reason">{attackReason(card, i, recommended.length, candidates)}</span>
          </li>
        ))}
      </ol>
    </section>
  );
});
