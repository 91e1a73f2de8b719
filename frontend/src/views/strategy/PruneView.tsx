// Prune: the credit-card pay-down planner. The estimates and the recommended
// order are worked out here in the page; the plan itself (preview, apply,
// clear) is the back end's, which writes it into the cards' payment bills.
//
// The attack order, the budget text and the recommendation are set once per
// showing, when candidates first exist; later changes to the store's
// accounts and bills do not reset them, but cards that stop being candidates
// drop out of the shown order. A shown result stays until the order changes,
// a reset, or a clear.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Api, type ApiError } from '../../api';
import type { Id, StrategyPlan } from '../../answers';
import { plainError } from '../../format/errors';
import { formatMoney } from '../../format/money';
import { currentYearMonth, formatMonthLong, type YearMonth } from '../../format/months';
import { HelpBlock } from '../../shell/HelpBlock';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput } from '../../widgets/form';
import { Spinner } from '../../widgets/Spinner';
import { moveItem } from '../../widgets/SortableList';
import { AttackOrderList } from './AttackOrderItem';
import { PayoffTimeline } from './PayoffTimeline';
import {
  annualRate, attackReason, firstChangeMonth, formatApr, initialSetup, monthsFrom, payoffMonthAtCurrentPace,
  pruneCandidates, strategyRequest, type AttackSetup, type PruneCandidate,
} from './prune';
import './strategy.css';

interface AppliedNote {
  debtFreeMonth: string | null;
  firstChangeMonth: string | null;
}

const sameOrder = (a: readonly Id[], b: readonly Id[]) => a.length === b.length && a.every((id, i) => id === b[i]);

function PruneHelp() {
  return (
    <HelpBlock viewKey="prune">
      <p>
        <strong>Prune</strong> builds a debt payoff cascade — each month, after paying the minimum on every credit
        card, any extra money flows entirely into the first card on your list. When that card is paid off, that
        payment amount rolls into the next card, and so on.
      </p>
      <p>
        Set an <strong>extra monthly budget</strong> to accelerate payoff. Drag cards into your preferred order —
        snowball (smallest balance first) is the default, but you can rearrange to target by interest rate or any
        other priority.
      </p>
      <p>
        Click <strong>Apply strategy</strong> to write the cascade into your forecast. The projection will update
        immediately to show new payoff dates.
      </p>
    </HelpBlock>
  );
}

export function PruneView() {
  const { accounts, bills, notify, refreshWorld } = useApp();
  const [current] = useState(currentYearMonth);
  const candidates = useMemo(() => pruneCandidates(accounts, bills), [accounts, bills]);
  const [setup, setSetup] = useState<AttackSetup | null>(null);
  const [result, setResult] = useState<StrategyPlan | null>(null);
  const [previewing, setPreviewing] = useState(false);
  const [applying, setApplying] = useState(false);
  const [applied, setApplied] = useState(false);
  const [note, setNote] = useState<AppliedNote | null>(null);

  // Raised by every change of the order, so an answer for an order the user
  // has since changed is not shown as its result.
  const orderVersion = useRef(0);

  // Set while rendering, so the first drawing with candidates already shows them.
  if (setup === null && candidates.length > 0) setSetup(initialSetup(candidates));

  useEffect(() => {
    Api.getStrategyConfig().then(
      (config) => {
        if (config === null) return;
        setApplied(true);
        const debtFreeMonth = config.debt_free_month;
        // A plan applied meanwhile in this showing has the fuller note.
        if (debtFreeMonth) setNote((shown) => shown ?? { debtFreeMonth, firstChangeMonth: null });
      },
      () => undefined,
    );
  }, []);

  const byId = useMemo(() => new Map(candidates.map((c) => [c.id, c])), [candidates]);
  const shownOrder = useMemo(
    () => (setup ? setup.order.filter((id) => byId.has(id)).map((id) => byId.get(id)!) : []),
    [setup, byId],
  );
  const recommended = useMemo(
    () => (setup ? setup.recommended.filter((id) => byId.has(id)).map((id) => byId.get(id)!) : []),
    [setup, byId],
  );

  if (candidates.length === 0 || setup === null) {
    return (
      <div className="prune">
        <h1 className="view-title">Prune</h1>
        <p>No active credit cards with payment bills found.</p>
        <p className="muted">Add a bill with a CC as the payment target on the Bills page first.</p>
      </div>
    );
  }

  const shownIds = shownOrder.map((c) => c.id);
  const recommendedIds = recommended.map((c) => c.id);
  const busy = previewing || applying;

  const setOrder = (order: Id[]) => {
    orderVersion.current++;
    setSetup({ ...setup, order });
    setResult(null);
  };

  const preview = async () => {
    setPreviewing(true);
    const version = orderVersion.current;
    try {
      const plan = await Api.previewStrategy(strategyRequest(shownIds, setup.budgetText));
      if (version === orderVersion.current) setResult(plan);
    } catch (error) {
      notifyPlanFailure(error, 'Preview failed — check that each card has an active payment bill');
    } finally {
      setPreviewing(false);
    }
  };

  const apply = async () => {
    setApplying(true);
    const version = orderVersion.current;
    let plan: StrategyPlan;
    try {
      plan = await Api.applyStrategy(strategyRequest(shownIds, setup.budgetText));
    } catch (error) {
      notifyPlanFailure(error, 'Apply failed');
      setApplying(false);
      return;
    }
    if (version === orderVersion.current) setResult(plan);
    setApplied(true);
    setNote({ debtFreeMonth: plan.debt_free_month, firstChangeMonth: firstChangeMonth(plan.schedule_entries) });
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

  const clear = async () => {
    try {
      await Api.clearStrategy();
    } catch {
      return;
    }
    setResult(null);
    setApplied(false);
    setNote(null);
    refreshWorld().catch((error: unknown) => notify(plainError(error), 'error'));
    notify('Strategy cleared');
  };

  function notifyPlanFailure(error: unknown, fallback: string) {
    const e = error as Partial<ApiError>;
    notify(e.code === 'budget_below_minimum' ? plainError(error) : fallback, 'error');
  }

  return (
    <div className="prune">
      <header className="view-head">
        <h1 className="view-title">Prune</h1>
        {applied && <Button variant="danger" onClick={clear}>Clear strategy</Button>}
      </header>

      <PruneHelp />

      {applied && (
        <div className="prune-banner">
          A payoff strategy is active — the projection reflects the cascade payments below. Change the order or
          budget and re-apply to update it.
        </div>
      )}

      <section className="prune-section">
        <h2 className="prune-heading">Your credit card debt</h2>
        <div className="prune-debt-grid">
          {candidates.map((card) => <DebtCard key={card.id} card={card} current={current} />)}
        </div>
      </section>

      {note && <AppliedStrategyNote note={note} />}

      <section className="prune-section prune-panel">
        <div className="prune-panel-head">
          <h2 className="prune-heading">Recommended attack order</h2>
          {!sameOrder(shownIds, recommendedIds) && (
            <Button variant="secondary" size="sm" onClick={() => setOrder(recommendedIds)}>↺ Reset to recommended order</Button>
          )}
        </div>
        <p className="prune-hint">
          Based on your balances, APRs, and payment amounts, this order gets you debt-free the fastest by eliminating
          the smallest payment obligations first and compounding the freed money on remaining balances.
        </p>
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

      <section className="prune-section prune-panel">
        <h2 className="prune-heading">Configure your attack</h2>
        <div className="prune-budget">
          <Field label="Monthly debt budget" hint="Total you can put toward all cards combined">
            <MoneyInput value={setup.budgetText} onChange={(budgetText) => setSetup({ ...setup, budgetText })} />
          </Field>
        </div>
        <p className="prune-hint">
          Drag to reorder which card gets attacked first. The first card receives all freed money until it's paid
          off, then it cascades to the next.
        </p>
        <AttackOrderList cards={shownOrder} onMove={(from, to) => setOrder(moveItem(shownIds, from, to))} />
        <div className="prune-actions">
          <Button
            variant="secondary"
            onClick={preview}
            disabled={busy || shownIds.length === 0}
            icon={previewing ? <Spinner size="sm" /> : undefined}
          >
            Preview
          </Button>
          <Button onClick={apply} disabled={result === null || busy || shownIds.length === 0}>
            {applying ? 'Applying…' : applied ? 'Re-apply strategy' : 'Apply strategy'}
          </Button>
        </div>
        {result === null && <p className="muted prune-hint">Click Preview first to see your payoff timeline.</p>}
      </section>

      {result && <PayoffTimeline plan={result} current={current} />}
    </div>
  );
}

function DebtCard({ card, current }: { card: PruneCandidate; current: YearMonth }) {
  const display = card.paymentBill.display_amount;
  const payoff = payoffMonthAtCurrentPace(card.current_balance, annualRate(card), display, current);
  return (
    <div className="prune-debt-card">
      <div className="prune-card-name">{card.name}</div>
      <div className="prune-debt-balance mono">{formatMoney(card.current_balance)}</div>
      <div className="prune-figures">
        {card.interest_rate != null ? formatApr(card.interest_rate) : 'No APR set'}
        {' · '}
        <span className="mono">{formatMoney(display)}</span>/mo
      </div>
      <div className="prune-pace">
        At current pace:{' '}
        {payoff === null ? (
          <strong>never</strong>
        ) : (
          <span className="prune-pace-month">
            <strong>{formatMonthLong(payoff)}</strong> ({monthsFrom(current, payoff)} mo)
          </span>
        )}
      </div>
    </div>
  );
}

function AppliedStrategyNote({ note }: { note: AppliedNote }) {
  return (
    <div className="prune-note">
      <strong>Strategy active.</strong>{' '}
      {note.firstChangeMonth ? (
        <>
          Payment changes take effect starting <strong>{formatMonthLong(note.firstChangeMonth)}</strong>. Navigate to
          that month in Cash Flow to see the cascade.{' '}
        </>
      ) : (
        'No future payment changes were needed — all cards are being attacked at full budget.'
      )}
      {note.debtFreeMonth && (
        <>
          {' Projected debt-free: '}
          <strong>{formatMonthLong(note.debtFreeMonth)}</strong>.
        </>
      )}
    </div>
  );
}
