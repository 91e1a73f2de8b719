// The plan the back end answered for a preview or an apply: each card's
// payoff month in attack order, the totals, and the schedule changes the plan
// writes (or wrote) into the payment bills.
import type { Id, StrategyPlan } from '../../answers';
import { formatMoney } from '../../format/money';
import { formatMonthLong, type YearMonth } from '../../format/months';
import { Badge } from '../../widgets/Badge';
import { monthsFrom, offBudgetLines } from './prune';

export interface PayoffTimelineProps {
  plan: StrategyPlan;
  current: YearMonth;
  // Cards whose payoff lies past the forecast's last month: the planner's
  // date is shown, said to be beyond the forecast.
  beyond?: ReadonlySet<Id>;
}

export function PayoffTimeline({ plan, current, beyond }: PayoffTimelineProps) {
  const entries = plan.schedule_entries;
  const offBudget = offBudgetLines(plan);
  return (
    <section className="prune-section prune-panel prune-timeline" aria-label="Payoff timeline">
      <div className="prune-panel-head">
        <h2 className="prune-heading">Payoff timeline</h2>
        {plan.debt_free_month && <Badge variant="success">Debt-free {formatMonthLong(plan.debt_free_month)}</Badge>}
      </div>
      <ol className="prune-timeline-cards">
        {plan.attack_order.map((card, i) => (
          <li key={card.acct_id} className="prune-timeline-card">
            <span className="prune-position mono">{i + 1}</span>
            <span className="prune-card-name">{card.name}</span>
            <span className="prune-figures mono">
              {formatMoney(card.balance)}{' · '}{formatMoney(card.min_payment)}/mo min
            </span>
            <span className="prune-payoff">
              {card.payoff_month ? (
                <>
                  <strong>{formatMonthLong(card.payoff_month)}</strong> ({monthsFrom(current, card.payoff_month)} mo)
                  {beyond?.has(card.acct_id) && <span className="muted"> · beyond the forecast</span>}
                </>
              ) : (
                <span className="negative">not paid off</span>
              )}
            </span>
          </li>
        ))}
      </ol>
      {offBudget.length > 0 && (
        <div className="prune-off-budget" role="note">
          <p><strong>Not every month pays the budget.</strong> The plan pays through each card&apos;s payment bill, which cannot in these months:</p>
          <ul>{offBudget.map((line) => <li key={line}>{line}</li>)}</ul>
        </div>
      )}
      <dl className="prune-totals">
        <div>
          <dt>Monthly budget</dt>
          <dd className="mono">{formatMoney(plan.monthly_budget)}</dd>
        </div>
        <div>
          <dt>Total interest</dt>
          <dd className="mono">{formatMoney(plan.total_interest)}</dd>
        </div>
        {plan.debt_free_month && (
          <div>
            <dt>Debt-free</dt>
            <dd className="positive">{formatMonthLong(plan.debt_free_month)}</dd>
          </div>
        )}
      </dl>
      {entries.length > 0 && (
        <details className="prune-changes">
          <summary>Payment schedule changes ({entries.length})</summary>
          <ul>
            {entries.map((entry, i) => (
              <li key={i}>
                <span>{entry.one_month ? 'For' : 'Starting'} {formatMonthLong(entry.effective_month)}{entry.one_month ? ' only' : ''}</span>
                <span className="mono">{formatMoney(entry.amount)}</span>
                {entry.label && <span className="muted">{entry.label}</span>}
              </li>
            ))}
          </ul>
        </details>
      )}
    </section>
  );
}
