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
// Every payoff date shown (at current pace, the debt-free month, an applied
// plan's timeline) is read from the projection the page holds, once one that
// includes the applied plan has arrived.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Api, type ApiError } from '../../api';
import type { Account, Id, Projection, ScheduleEntry, StrategyPlan } from '../../answers';
import { plainError } from '../../format/errors';
import { formatMoney } from '../../format/money';
import { currentYearMonth, formatMonthLong, monthKeyOf, type YearMonth } from '../../format/months';
import { HelpBlock } from '../../shell/HelpBlock';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput } from '../../widgets/form';
import { ConfirmDialog } from '../../widgets/overlays';
import { Spinner } from '../../widgets/Spinner';
import { moveItem } from '../../widgets/SortableList';
import { AttackOrderList } from './AttackOrderItem';
import { PayoffTimeline } from './PayoffTimeline';
import {
  attackReason, blankBudgetNote, changesNothing, combinedMinimum, fastestOrder, figuresOf, firstChangeMonth, formatApr, initialSetup,
  leftOutCards, monthlyPayment, monthsFrom, ordersToTry, paceMonth, planEntriesKey, planWithProjectedPayoffs, projectedDebtFreeMonth,
  pruneCandidates, readBudget, setupFromStored, storedPlanEntries, storedPlanOf, strategyRequest, withMinimums, type AttackSetup,
  type PlanFigures, type PruneCandidate, type StoredPlan, type StrategyRequest,
} from './prune';
import './strategy.css';

interface AppliedNote {
  debtFreeMonth: string | null;
  firstChangeMonth: string | null;
  // How many payment changes the stored plan holds from this month on.
  changes: number;
}

// A preview's answer with the request it answered.
interface Previewed {
  plan: StrategyPlan;
  request: StrategyRequest;
}

// The note of a stored plan reopened: its payment changes as stored.
function storedPlanNote(debtFreeMonth: string | null, entries: readonly ScheduleEntry[], month: string): AppliedNote {
  const plan = storedPlanEntries(entries, month);
  return { debtFreeMonth, firstChangeMonth: firstChangeMonth(plan), changes: plan.length };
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
}

export function PruneView() {
  const { accounts, bills, notify, refreshWorld, projection, projecting } = useApp();
  const [current] = useState(currentYearMonth);
  const listed = useMemo(() => pruneCandidates(accounts, bills), [accounts, bills]);
  const leftOut = useMemo(() => leftOutCards(accounts, bills), [accounts, bills]);
  // The back end's minimums and default budget for the cards listed.
  const [figures, setFigures] = useState<PlanFigures | null>(null);
  const candidates = useMemo(() => withMinimums(listed, figures), [listed, figures]);
  const [setup, setSetup] = useState<AttackSetup | null>(null);
  // The back end's fastest order for the budget shown; null until known.
  const [recommendation, setRecommendation] = useState<Id[] | null>(null);
  const [askingClear, setAskingClear] = useState<string[] | null>(null);
  const [result, setResult] = useState<Previewed | null>(null);
  // Set once a plan is applied in this showing: the timeline then reads its
  // dates from the projection that includes the plan.
  const [appliedPlan, setAppliedPlan] = useState<StrategyPlan | null>(null);
  // The projection held when the plan was applied: it predates the plan.
  const projectionBeforeApply = useRef<Projection | null>(null);
  // The plan applied and stored, as far as this page knows it.
  const [stored, setStored] = useState<StoredPlan | null>(null);
  // Set once the user changes the order or the budget, or a stored plan's
  // have been shown: a stored plan arriving later then leaves them be.
  const settled = useRef(false);
  const [previewing, setPreviewing] = useState(false);
  const [applying, setApplying] = useState(false);
  const [applied, setApplied] = useState(false);
  const [note, setNote] = useState<AppliedNote | null>(null);

  // Raised by every change of the order, so an answer for an order the user
  // has since changed is not shown as its result.
  const orderVersion = useRef(0);

  // Set while rendering, so the first drawing with candidates already shows them.
  if (setup === null && candidates.length > 0) setSetup(initialSetup(candidates));

  // A preview of every listed card without a budget gives each card's minimum
  // and the default budget, asked again whenever the cards or their bills change.
  const listedKey = listed.map((c) => c.id).join(',');
  useEffect(() => {
    if (listedKey === '') return;
    let live = true;
    Api.previewStrategy({ attack_order: listedKey.split(',').map(Number), monthly_budget: null }).then(
      (plan) => { if (live) setFigures(figuresOf(plan)); },
      () => { if (live) setFigures(null); },
    );
    return () => { live = false; };
  }, [listedKey, bills]);

  // The default budget fills the field once known, unless the person or a
  // stored plan has set it.
  useEffect(() => {
    if (settled.current || figures === null || figures.defaultBudget === null || setup === null) return;
    if (setup.budgetText === '') setSetup({ ...setup, budgetText: String(figures.defaultBudget) });
  }, [figures, setup]);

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

  // The stored plan's order and budget, once both it and the cards are known.
  useEffect(() => {
    if (settled.current || stored === null || setup === null) return;
    settled.current = true;
    setSetup(setupFromStored(setup, stored, candidates));
  }, [stored, setup, candidates]);

  const byId = useMemo(() => new Map(candidates.map((c) => [c.id, c])), [candidates]);
  const shownOrder = useMemo(
    () => (setup ? setup.order.filter((id) => byId.has(id)).map((id) => byId.get(id)!) : []),
    [setup, byId],
  );
  const minimum = useMemo(() => combinedMinimum(candidates), [candidates]);
  const budgetRead = setup ? readBudget(setup.budgetText, minimum) : null;

  // The recommendation: the back end's preview of each order weighed, at the
  // budget as typed (the minimums while the field is empty); a budget the
  // field refuses keeps the last one. Previews run one after another, after
  // a pause in typing, and a newer budget or card list drops older answers.
  const budgetKey = budgetRead && budgetRead.reason === null ? String(budgetRead.budget) : null;
  useEffect(() => {
    if (budgetKey === null || figures === null || listed.length === 0) return;
    let live = true;
    const budget = budgetKey === 'null' ? null : Number(budgetKey);
    const timer = setTimeout(async () => {
      const tried: { order: Id[]; plan: StrategyPlan | null }[] = [];
      for (const order of ordersToTry(candidates)) {
        if (!live) return;
        const plan = await Api.previewStrategy({ attack_order: order, monthly_budget: budget }).catch(() => null);
        tried.push({ order, plan });
      }
      if (live) setRecommendation(fastestOrder(tried) ?? setup?.order ?? null);
    }, 300);
    return () => {
      live = false;
      clearTimeout(timer);
    };
    // The cards weighed change with `listedKey` and their minimums with
    // `figures`; a new shown order alone asks nothing again.
  }, [budgetKey, figures, listedKey]);

  const recommended = useMemo(
    () => (recommendation ?? []).filter((id) => byId.has(id)).map((id) => byId.get(id)!),
    [recommendation, byId],
  );

  if (candidates.length === 0 || setup === null) {
    return (
      <div className="prune">
        <h1 className="view-title">Prune</h1>
        <p>No active credit cards with payment bills found.</p>
        <p className="muted">Add a bill with a CC as the payment target on the Bills page first.</p>
        <LeftOut cards={leftOut} />
      </div>
    );
  }

  const shownIds = shownOrder.map((c) => c.id);
  const recommendedIds = recommended.map((c) => c.id);
  const busy = previewing || applying;

  const setOrder = (order: Id[]) => {
    settled.current = true;
    orderVersion.current++;
    setSetup({ ...setup, order });
    setResult(null);
  };

  // A changed budget drops the shown preview: it no longer describes what Apply would store.
  const setBudget = (budgetText: string) => {
    settled.current = true;
    orderVersion.current++;
    setSetup({ ...setup, budgetText });
    setResult(null);
  };

  const preview = async () => {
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
    setApplied(true);
    setStored({ order: result.request.attack_order, budget: plan.monthly_budget, entries: planEntriesKey(plan.schedule_entries) });
    setNote({
      debtFreeMonth: plan.debt_free_month,
      firstChangeMonth: firstChangeMonth(plan.schedule_entries),
      changes: plan.schedule_entries.length,
    });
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

  // Clearing removes the plan's payments from this month on: the person is
  // told which first. Their own scheduled changes stay.
  const askBeforeClear = async () => {
    let lines: string[];
    try {
      const entries = await Api.getAllBillSchedules();
      lines = clearLines(storedPlanEntries(Array.isArray(entries) ? entries : [], monthKeyOf(current)), bills);
    } catch (error) {
      notify(plainError(error), 'error');
      return;
    }
    setAskingClear(lines);
  };

  const clear = async () => {
    setAskingClear(null);
    try {
      await Api.clearStrategy();
    } catch {
      return;
    }
    setResult(null);
    setAppliedPlan(null);
    setApplied(false);
    setStored(null);
    setNote(null);
    refreshWorld().catch((error: unknown) => notify(plainError(error), 'error'));
    notify('Strategy cleared');
  };

  // The projection made after the last apply of this showing, once it has arrived.
  const fresh = projection !== null && projection !== projectionBeforeApply.current && !projecting;

  // An applied plan's dates come from that projection; a preview shows the planner's own.
  function timeline(plan: StrategyPlan): { plan: StrategyPlan; beyond?: Set<Id> } {
    return plan === appliedPlan && fresh ? planWithProjectedPayoffs(plan, projection.months) : { plan };
  }

  // The debt-free month of the applied plan's cards as the forecast shows it;
  // the plan's own until a projection that includes it has arrived.
  const planIds = appliedPlan?.attack_order.map((c) => c.acct_id) ?? stored?.order ?? [];
  const projectedDebtFree = fresh ? projectedDebtFreeMonth(planIds, accounts, projection.months) : undefined;
  const shownNote = note && projectedDebtFree !== undefined ? { ...note, debtFreeMonth: projectedDebtFree } : note;
  const budgetError = budgetRead?.reason ?? null;
  const budgetHint = setup.budgetText.trim() === '' ? blankBudgetNote(minimum) : 'Total you can put toward all cards combined';
  const nothingToApply = result !== null && applied && changesNothing(result.plan, result.request, stored);

  function notifyPlanFailure(error: unknown, fallback: string) {
    const e = error as Partial<ApiError>;
    notify(e.code === 'budget_below_minimum' ? plainError(error) : fallback, 'error');
  }

  return (
    <div className="prune">
      <header className="view-head">
        <h1 className="view-title">Prune</h1>
        {applied && <Button variant="danger" onClick={() => void askBeforeClear()}>Clear strategy</Button>}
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
          {candidates.map((card) => (
            <DebtCard
              key={card.id}
              card={card}
              current={current}
              months={projection?.months ?? null}
            />
          ))}
        </div>
        <LeftOut cards={leftOut} />
      </section>

      {shownNote && <AppliedStrategyNote note={shownNote} />}

      <section className="prune-section prune-panel">
        <div className="prune-panel-head">
          <h2 className="prune-heading">Recommended attack order</h2>
          {recommendation !== null && !sameOrder(shownIds, recommendedIds) && (
            <Button variant="secondary" size="sm" onClick={() => setOrder(recommendedIds)}>↺ Reset to recommended order</Button>
          )}
        </div>
        <p className="prune-hint">
          Based on your balances, APRs, and payment amounts, this order gets you debt-free the fastest at the budget
          below, as the planner previews each order; Preview shows its payoff dates.
        </p>
        {recommendation === null && <p className="muted prune-hint">Working out the fastest order…</p>}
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
          <Field label="Monthly debt budget" hint={budgetHint} error={budgetError}>
            <MoneyInput value={setup.budgetText} onChange={setBudget} />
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
            disabled={busy || shownIds.length === 0 || budgetError !== null}
            icon={previewing ? <Spinner size="sm" /> : undefined}
          >
            Preview
          </Button>
          <Button
            onClick={() => void apply()}
            disabled={result === null || busy || shownIds.length === 0 || nothingToApply}
            title={nothingToApply ? 'This plan is the one applied: change the order or the budget first.' : undefined}
          >
            {applying ? 'Applying…' : applied ? 'Re-apply strategy' : 'Apply strategy'}
          </Button>
        </div>
        {result === null && <p className="muted prune-hint">Click Preview first to see your payoff timeline.</p>}
        {nothingToApply && <p className="muted prune-hint">This preview is the plan already applied.</p>}
      </section>

      {result && <PayoffTimeline {...timeline(result.plan)} current={current} />}
      {askingClear && (
        <ConfirmDialog
          message={(
            <>
              <p>Clearing the strategy removes from your forecast:</p>
              <ul className="loss-list">{askingClear.map((line) => <li key={line}>{line}</li>)}</ul>
              <p>Your own scheduled changes stay. Clear it?</p>
            </>
          )}
          confirmLabel="Clear strategy"
          onCancel={() => setAskingClear(null)}
          onConfirm={() => void clear()}
        />
      )}
    </div>
  );
}

function DebtCard({ card, current, months }: {
  card: PruneCandidate; current: YearMonth; months: Projection['months'] | null;
}) {
  const display = monthlyPayment(card);
  const { month: payoff, estimate } = paceMonth(card, months, current);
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
function LeftOut({ cards }: { cards: readonly { card: Account; reason: string }[] }) {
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

// One line per bill whose plan payments a clear removes: how many, from when.
function clearLines(entries: readonly ScheduleEntry[], bills: readonly { id: Id; label: string }[]): string[] {
  const byBill = new Map<Id, ScheduleEntry[]>();
  for (const e of entries) byBill.set(e.bill_id, [...(byBill.get(e.bill_id) ?? []), e]);
  const lines = [...byBill].map(([billId, list]) => {
    const label = bills.find((b) => b.id === billId)?.label ?? 'a bill';
    const first = list.map((e) => e.effective_month).sort()[0];
    const count = list.length === 1 ? 'the plan\'s payment' : `the plan's ${list.length} payments`;
    return `${count} on ${label} from ${formatMonthLong(first)}`;
  });
  return [...lines, 'the applied plan\'s order and budget'];
}

function AppliedStrategyNote({ note }: { note: AppliedNote }) {
  return (
    <div className="prune-note">
      <strong>Strategy active.</strong>{' '}
      {note.firstChangeMonth ? (
        <>
          {note.changes === 1 ? '1 payment change takes' : `${note.changes} payment changes take`} effect starting{' '}
          <strong>{formatMonthLong(note.firstChangeMonth)}</strong>. Navigate to that month in Cash Flow to see the
          cascade.{' '}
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
