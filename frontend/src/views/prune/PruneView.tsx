// Prune: the credit-card pay-down planner. Every figure of a plan is the back
// end's planner's: a card's minimum and the default budget come from a
// preview of the cards without a budget, the recommended order from the
// planner's previews of the orders it weighs, the plan itself from preview,
// apply and clear, which write it into the cards' payment bills.
//
// The attack order and the budget text are set once per showing, when
// candidates first exist; later changes to the store's accounts and bills do
// not reset them, but cards that stop being candidates drop out of the shown
// order. A page that opens on an applied plan shows that plan's order and
// budget instead. The recommendation follows the budget as typed. A shown
// preview stays until the order or the budget changes, a reset, or a clear,
// and Apply sends exactly the request that preview answered; it is offered
// only when that would change what is stored. Apply writes around the
// person's own scheduled changes and deletes none, so it asks nothing; Clear
// asks first, naming the plan's payments that go.
//
// The view's data and actions are `usePrunePlan`'s; the view lays them out.
import { memo } from 'react';
import { HelpBlock } from '../../shell/HelpBlock';
import { Button } from '../../widgets/Button';
import { AppliedStrategyNote, ClearStrategyDialog } from './AppliedStrategy';
import { AttackConfig } from './AttackConfig';
import { DebtSection, LeftOut } from './DebtCards';
import { PayoffTimeline } from './PayoffTimeline';
import { RecommendedOrder } from './RecommendedOrder';
import { usePrunePlan } from './usePrunePlan';
import './prune.css';

const PruneHelp = memo(function PruneHelp() {
  return (
    <HelpBlock viewKey="prune">
      <p>
        <strong>Prune</strong> builds a debt payoff cascade — each month, after paying the minimum on every credit
        card, any extra money flows entirely into the first card on your list. When that card is paid off, that
        payment amount rolls into the next card, and so on.
      </p>
      <p>
        Set your <strong>monthly debt budget</strong> — the total for all cards, starting at their minimums; anything
        above the minimums speeds up payoff. Drag cards into your preferred order —
        snowball (smallest balance first) is the default, but you can rearrange to target by interest rate or any
        other priority.
      </p>
      <p>
        Click <strong>Apply strategy</strong> to write the cascade into your forecast. The projection will update
        immediately to show new payoff dates.
      </p>
    </HelpBlock>
  );
});

export function PruneView() {
  const plan = usePrunePlan();
  const { candidates, setup, current, applied, result } = plan;

  if (candidates.length === 0 || setup === null) {
    return (
      <div className="prune">
        <h1 className="view-title">Prune</h1>
        <p>No active credit cards with payment bills found.</p>
        <p className="muted">Add a bill with a CC as the payment target on the Bills page first.</p>
        <LeftOut cards={plan.leftOut} />
      </div>
    );
  }

  return (
    <div className="prune">
      <header className="view-head">
        <h1 className="view-title">Prune</h1>
        {applied && <Button variant="danger" onClick={() => void plan.askBeforeClear()}>Clear strategy</Button>}
      </header>

      <PruneHelp />

      {applied && (
        <div className="prune-banner">
          A payoff strategy is active — the projection reflects the cascade payments below. Change the order or
          budget and re-apply to update it.
        </div>
      )}

      <DebtSection candidates={candidates} bills={plan.bills} current={current} months={plan.months} leftOut={plan.leftOut} />

      {plan.shownNote && <AppliedStrategyNote note={plan.shownNote} />}

      <RecommendedOrder
        recommendation={plan.recommendation}
        recommended={plan.recommended}
        candidates={candidates}
        shownIds={plan.shownIds}
        onReset={plan.setOrder}
      />

      <AttackConfig
        budget={plan.budget}
        givenBudget={setup.budgetText}
        minimum={plan.minimum}
        shownOrder={plan.shownOrder}
        shownIds={plan.shownIds}
        previewing={plan.previewing}
        applying={plan.applying}
        applied={applied}
        previewed={result !== null}
        nothingToApply={plan.nothingToApply}
        onBudget={plan.setBudget}
        onOrder={plan.setOrder}
        onPreview={plan.preview}
        onApply={() => void plan.apply()}
      />

      {result && <PayoffTimeline {...plan.timeline(result.plan)} current={current} />}
      {plan.askingClear && (
        <ClearStrategyDialog lines={plan.askingClear} onCancel={plan.cancelClear} onConfirm={() => void plan.clear()} />
      )}
    </div>
  );
}
