// The cards a plan can take, each with its balance, rate, minimum and when it
// is paid off at its current pace, and the active cards the plan leaves out.
import { memo } from 'react';
import type { Account, Bill, Projection } from '../../answers';
import { formatMoney } from '../../format/money';
import { formatMonthLong, type YearMonth } from '../../format/months';
import { formatApr, monthsFrom, paceMonth, type PruneCandidate } from './prune';

export interface DebtSectionProps {
  candidates: readonly PruneCandidate[];
  bills: readonly Bill[];
  current: YearMonth;
  months: Projection['months'] | null;
  leftOut: readonly { card: Account; reason: string }[];
}

// Drawn again only when its cards or the forecast change, not with each key typed into the budget.
export const DebtSection = memo(function DebtSection({ candidates, bills, current, months, leftOut }: DebtSectionProps) {
  return (
    <section className="prune-section">
      <h2 className="prune-heading">Your credit card debt</h2>
      <div className="prune-debt-grid">
        {candidates.map((card) => (
          <DebtCard
            key={card.id}
            card={card}
            bills={bills}
            current={current}
            months={months}
          />
        ))}
      </div>
      <LeftOut cards={leftOut} />
    </section>
  );
});

function DebtCard({ card, bills, current, months }: {
  card: PruneCandidate; bills: readonly Bill[]; current: YearMonth; months: Projection['months'] | null;
}) {
  const { month: payoff, estimate, payment: display } = paceMonth(card, bills, months, current);
  return (
    <div className="prune-debt-card">
      <div className="prune-card-name">{card.name}</div>
      <div className="prune-debt-balance mono">{formatMoney(card.current_balance)}</div>
      <div className="prune-figures">
        {formatApr(card.interest_rate)}
        {' · '}
        <span className="mono">{display === null ? '…' : formatMoney(display)}</span>/mo
      </div>
      <div className="prune-pace">
        At current pace:{' '}
        {payoff === null && display === null ? (
          <span className="muted">…</span>
        ) : payoff === null ? (
          <strong>never</strong>
        ) : (
          <span className="prune-pace-month">
            <strong>{formatMonthLong(payoff)}</strong> ({monthsFrom(current, payoff)} mo{estimate ? ', estimate' : ''})
          </span>
        )}
      </div>
    </div>
  );
}

// The active credit cards the plan leaves out, each with the reason.
export function LeftOut({ cards }: { cards: readonly { card: Account; reason: string }[] }) {
  if (cards.length === 0) return null;
  return (
    <div className="prune-left-out">
      <h3 className="prune-subheading">Not in the plan</h3>
      <ul>
        {cards.map(({ card, reason }) => (
          <li key={card.id}><span className="prune-card-name">{card.name}</span>: {reason}</li>
        ))}
      </ul>
    </div>
  );
}
