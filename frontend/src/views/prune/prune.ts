// The Prune view's rules: which cards can be planned (and why the others are
// not), when a card is paid off at its current payment, the budget as typed,
// and which of the back end's previews of several orders is the one to
// recommend. A card's minimum, the default budget and every plan figure are
// the back end's planner's; nothing here models the cascade again.
//
// Months are counted from the current month, which every caller passes in,
// so nothing here reads the clock. Balances are what is owed (positive).
import type {
  Account, Bill, Id, MonthKey, OffBudgetReason, ProjectionMonth, ScheduleEntry, StrategyConfig, StrategyPlan,
} from '../../answers';
import { isPayInFullCard } from '../../cards/debt';
import { paymentBillOf } from '../../cards/modeSwitch';
import { formatMonthLong, parseYearMonth, type YearMonth } from '../../format/months';
import { billsPayingInto, cardPaymentThisMonth, cardPayoff, projectionPayoffMonth } from '../../cards/payoff';
import { formatMoney, toCents } from '../../format/money';
import { readAmount } from '../../format/inputRules';
import { ratePercentShown } from '../../format/rates';

// A card the user can put in an attack order: an active credit card that is
// not paid in full each month, owes something, and has a payment bill.
// `minPayment` is what the back end's planner counts as the card's minimum
// (what its payment mode asks every month), once it has answered.
export interface PruneCandidate extends Account {
  minPayment: number | null;
}

// The bill the planner writes the plan into is the card's payment bill, as
// the back end marks it; the planner takes it only when it is active and
// the person's own (not made automatically).
function plannedBill(account: Account, bills: readonly Bill[]): Bill | undefined {
  const bill = paymentBillOf(account, bills);
  return bill && bill.is_active && !bill.is_auto_generated ? bill : undefined;
}

// Why an active credit card is not among the candidates, or none when it is.
export function leftOutReason(account: Account, bills: readonly Bill[]): string | null {
  // The planner reads a card without a payment mode as paid in full.
  if (isPayInFullCard(account) || account.cc_payment_type == null) return 'paid in full each month — nothing to pay down';
  if (!(account.current_balance > 0)) return 'owes nothing';
  if (!plannedBill(account, bills)) return 'no active payment bill — add a bill paying into it on the Bills page';
  return null;
}

// The active credit cards the plan leaves out, each with the reason.
export function leftOutCards(accounts: readonly Account[], bills: readonly Bill[]): { card: Account; reason: string }[] {
  const out: { card: Account; reason: string }[] = [];
  for (const account of accounts) {
    if (account.type !== 'credit_card' || !account.is_active) continue;
    const reason = leftOutReason(account, bills);
    if (reason !== null) out.push({ card: account, reason });
  }
  return out;
}

// The candidates, largest balance first (ties keep the account list's order).
export function pruneCandidates(accounts: readonly Account[], bills: readonly Bill[]): PruneCandidate[] {
  const out: PruneCandidate[] = [];
  for (const account of accounts) {
    if (account.type !== 'credit_card' || !account.is_active || leftOutReason(account, bills) !== null) continue;
    out.push({ ...account, minPayment: null });
  }
  return out.sort((a, b) => b.current_balance - a.current_balance);
}

// The back end's figures for the cards: each card's minimum and the budget a
// request without one is planned with.
export interface PlanFigures {
  minimums: Map<Id, number>;
  defaultBudget: number | null;
}

export function figuresOf(plan: StrategyPlan): PlanFigures {
  const minimums = new Map<Id, number>();
  for (const card of plan.attack_order) if (card.min_payment !== null) minimums.set(card.acct_id, card.min_payment);
  return { minimums, defaultBudget: plan.monthly_budget };
}

export function withMinimums(candidates: readonly PruneCandidate[], figures: PlanFigures | null): PruneCandidate[] {
  return candidates.map((c) => ({ ...c, minPayment: figures?.minimums.get(c.id) ?? null }));
}

// The cards' combined minimum, once the back end has given every one.
export function combinedMinimum(cards: readonly PruneCandidate[]): number | null {
  let cents = 0;
  for (const card of cards) {
    if (card.minPayment === null) return null;
    cents += toCents(card.minPayment);
  }
  return cents / 100;
}

// What the card is paid each month as things stand: the back end's minimum.
export function monthlyPayment(card: Pick<PruneCandidate, 'minPayment'>): number | null {
  return card.minPayment;
}

export function annualRate(card: Account): number {
  return card.interest_rate ?? 0;
}

// Whole months from `from` to the month of `key` (negative when before).
export function monthsFrom(from: YearMonth, key: MonthKey): number | null {
  const to = parseYearMonth(key);
  return to ? (to.year - from.year) * 12 + (to.month - from.month) : null;
}

// When the card is paid off at its current pace, and the payment that pace
// is: the card's one payoff month (cards/payoff, as the Dashboard shows it)
// with what the bills paying into it pay this month in the same
// projection, so the figure beside the month is the one it is reached with.
export function paceMonth(
  card: PruneCandidate, bills: readonly Bill[], months: Readonly<Record<MonthKey, ProjectionMonth>> | null | undefined,
  current: YearMonth,
): { month: MonthKey | null; estimate: boolean; payment: number | null } {
  const paying = paymentBillOf(card, bills) ? billsPayingInto(card.id, bills) : [];
  const payoff = cardPayoff(card, paying, months, current);
  return { month: payoff?.month ?? null, estimate: payoff?.estimate ?? false, payment: cardPaymentThisMonth(paying, months, current) };
}

// Every ordering of the list: each element in turn first, followed by every
// ordering of the rest (so in lexicographic order of list positions).
export function permutations<T>(list: readonly T[]): T[][] {
  if (list.length <= 1) return [list.slice()];
  const out: T[][] = [];
  list.forEach((first, i) => {
    for (const rest of permutations([...list.slice(0, i), ...list.slice(i + 1)])) out.push([first, ...rest]);
  });
  return out;
}

// Up to this many candidates every ordering is previewed (24 previews);
// above it only the usual orders are: as listed, smallest balance first,
// highest rate first, smallest balance-to-payment ratio first.
export const EXHAUSTIVE_LIMIT = 4;

export function ordersToTry(candidates: readonly PruneCandidate[]): Id[][] {
  const ids = candidates.map((c) => c.id);
  if (candidates.length <= EXHAUSTIVE_LIMIT) return permutations(ids);
  const by = (key: (c: PruneCandidate) => number) =>
    candidates.slice().sort((a, b) => key(a) - key(b)).map((c) => c.id);
  const orders = [ids, by((c) => c.current_balance), by((c) => -annualRate(c)), by(balanceToPayment)];
  const seen = new Set<string>();
  return orders.filter((o) => !seen.has(o.join()) && seen.add(o.join()));
}

// What the view shows once the previews of the orders weighed have ended:
// the fastest order, or, when none finishes, the order as set with why none
// is recommended.
export interface Recommendation {
  order: Id[];
  // Why no order is recommended; null when `order` is the fastest.
  none: string | null;
}

export const NO_ORDER_FINISHES =
  'No order pays off every card within the planner\'s 30 years at this budget, so none is recommended; the order below is yours.';
export const NO_ORDER_PREVIEWED = 'The planner could not preview the orders, so none is recommended; the order below is yours.';

export function recommendationOf(
  tried: readonly { order: readonly Id[]; plan: StrategyPlan | null }[], order: readonly Id[],
): Recommendation {
  const fastest = fastestOrder(tried);
  if (fastest !== null) return { order: fastest, none: null };
  const previewed = tried.some((t) => t.plan !== null);
  return { order: order.slice(), none: previewed ? NO_ORDER_FINISHES : NO_ORDER_PREVIEWED };
}

// Of the orders previewed, in the order tried, the one the back end's planner
// gets debt-free soonest; the first on ties. None when none finishes (a
// preview that failed counts as not finishing).
export function fastestOrder(tried: readonly { order: readonly Id[]; plan: StrategyPlan | null }[]): Id[] | null {
  let best: { order: readonly Id[]; month: MonthKey } | null = null;
  for (const { order, plan } of tried) {
    const month = plan?.debt_free_month ?? null;
    if (month !== null && (best === null || month < best.month)) best = { order, month };
  }
  return best ? best.order.slice() : null;
}

function balanceToPayment(card: PruneCandidate): number {
  const payment = card.minPayment ?? 0;
  return payment > 0 ? card.current_balance / payment : Number.POSITIVE_INFINITY;
}

// What the view starts from when it first has candidates: the smallest
// balance attacked first. The budget text is the back end's default budget
// once it has answered (empty until then, which also means the minimums).
export interface AttackSetup {
  budgetText: string;
  order: Id[];
}

export function initialSetup(candidates: readonly PruneCandidate[]): AttackSetup {
  const snowball = candidates
    .slice()
    .sort((a, b) => a.current_balance - b.current_balance)
    .map((c) => c.id);
  return { budgetText: '', order: snowball };
}

// The other cards that share the card's value of `key`, by name.
function tiedWith(card: PruneCandidate, candidates: readonly PruneCandidate[], key: (c: PruneCandidate) => number): string {
  return candidates.filter((c) => c.id !== card.id && key(c) === key(card)).map((c) => c.name).join(', ');
}

// Why a card holds its place in the recommended order (`position` from 0).
// A first card that shares the deciding figure with others is said to be
// tied, since the figure does not set it apart.
export function attackReason(card: PruneCandidate, position: number, count: number, candidates: readonly PruneCandidate[]): string {
  if (position === 0) {
    const balance = (c: PruneCandidate) => toCents(c.current_balance);
    if (candidates.every((c) => balance(card) <= balance(c))) {
      const ties = tiedWith(card, candidates, balance);
      return ties
        ? `smallest balance, tied with ${ties} — first of the cards that clear fastest`
        : 'smallest balance — clears fastest, freeing payment for the next card';
    }
    if (candidates.every((c) => annualRate(card) >= annualRate(c))) {
      const ties = tiedWith(card, candidates, annualRate);
      return ties
        ? `highest APR, tied with ${ties} — no card costs more per dollar owed`
        : 'highest APR — costs the most per month, eliminate first';
    }
    if (candidates.every((c) => balanceToPayment(card) <= balanceToPayment(c))) {
      const ties = tiedWith(card, candidates, balanceToPayment);
      return ties
        ? `best balance-to-payment ratio, tied with ${ties} — first of the cards paid off soonest relative to their cost`
        : 'best balance-to-payment ratio — paid off soonest relative to its cost';
    }
    return 'first in the order that gets you debt-free soonest';
  }
  if (position === count - 1) return 'attacked last — will receive the full cascaded budget';
  return 'attacked after previous card clears';
}

// "19.9% APR" for an annual rate of 0.199; a card without a rate says so
// wherever it is shown.
export function formatApr(rate: number | null | undefined): string {
  return rate === null || rate === undefined ? 'No APR set' : `${ratePercentShown(rate)}% APR`;
}

// The plan with each card's payoff month and the debt-free month taken from
// the projection the page holds (once an applied plan is in it), so the
// timeline shows the forecast's own dates. A card the projection does not
// see paid off keeps the planner's month, listed in `beyond`: that date lies
// past the forecast's end.
export function planWithProjectedPayoffs(
  plan: StrategyPlan, months: Readonly<Record<MonthKey, ProjectionMonth>> | null | undefined,
): { plan: StrategyPlan; beyond: Set<Id> } {
  const beyond = new Set<Id>();
  if (!months || Object.keys(months).length === 0) return { plan, beyond };
  const attack_order = plan.attack_order.map((card) => {
    const projected = projectionPayoffMonth(card.acct_id, card.balance ?? 0, months);
    if (projected === null && card.payoff_month !== null) beyond.add(card.acct_id);
    return { ...card, payoff_month: projected ?? card.payoff_month };
  });
  let debt_free_month: MonthKey | null = plan.debt_free_month;
  if (beyond.size === 0) {
    const paid = attack_order.map((c) => c.payoff_month);
    debt_free_month = paid.some((m) => m === null) ? null : (paid as MonthKey[]).reduce((a, b) => (b > a ? b : a));
  }
  return { plan: { ...plan, attack_order, debt_free_month }, beyond };
}

// The budget field read exactly against the cards' combined minimum: the
// budget to send (none when blank: the back end then plans the minimums), or
// why the text cannot be sent. Nothing typed is ever sent as another figure.
export interface BudgetReading {
  budget: number | null;
  reason: string | null;
}

export function readBudget(budgetText: string, minimum: number | null): BudgetReading {
  const read = readAmount(budgetText, { optional: true });
  if (read.reason !== null) return { budget: null, reason: read.reason };
  const budget = read.value;
  if (budget === null) return { budget: null, reason: null };
  // The planner's own test: short of the minimums by more than 1e-9.
  const below = minimum !== null && minimum > budget + 1e-9;
  if (budget <= 0 || below) {
    return {
      budget: null,
      reason: minimum !== null && minimum > 0
        ? `Enter at least ${formatMoney(minimum)}, the cards' combined minimum payments`
        : 'Enter an amount above $0.00',
    };
  }
  return { budget, reason: null };
}

// What the field says while it is blank, so a person knows before Apply.
export function blankBudgetNote(minimum: number | null): string {
  return minimum === null
    ? 'Left empty, the plan pays the cards\' minimum payments'
    : `Left empty, the plan pays the cards' minimum payments, ${formatMoney(minimum)} a month`;
}

export interface StrategyRequest {
  attack_order: Id[];
  monthly_budget: number | null;
}

// The request for the order and the budget as read (null: the minimums).
export function strategyRequest(order: readonly Id[], budget: BudgetReading): StrategyRequest {
  return { attack_order: order.slice(), monthly_budget: budget.budget };
}

// The earliest month the plan changes a payment, or none.
export function firstChangeMonth(entries: readonly { effective_month: MonthKey }[]): MonthKey | null {
  let first: MonthKey | null = null;
  for (const e of entries) if (first === null || e.effective_month < first) first = e.effective_month;
  return first;
}

// The plan applied and stored: its order, its budget, and its payment changes
// from this month on (as `planEntriesKey` writes them).
export interface StoredPlan {
  order: Id[];
  budget: number | null;
  entries: string;
}

// A plan's payment changes as the schedule keeps them: a later entry for the
// same bill and month replaces the earlier one.
export function planEntriesKey(
  entries: readonly { bill_id: Id; effective_month: MonthKey; amount: number | null; one_month?: boolean | number }[],
): string {
  const kept = new Map<string, number | null>();
  for (const e of entries) {
    kept.set(`${e.bill_id} ${e.effective_month}${e.one_month ? ' only' : ''}`, e.amount === null ? null : toCents(e.amount));
  }
  return [...kept].map(([at, cents]) => `${at} ${cents}`).sort().join('\n');
}

// The live Prune entries of the schedules from `month` on.
export function storedPlanEntries(entries: readonly ScheduleEntry[], month: MonthKey): ScheduleEntry[] {
  return entries.filter((e) => e.source === 'prune' && e.effective_month >= month && e.sandbox_session_id == null);
}

// What a clear in `month` removes from the forecast: the plan's entries from
// the month on, and on each bill a plan entry from an earlier month that still
// governs the month, which stops paying from the month (the months before keep
// what it paid). One entry per change.
export function entriesClearRemoves(entries: readonly ScheduleEntry[], month: MonthKey): ScheduleEntry[] {
  const removed = storedPlanEntries(entries, month);
  const governing = new Map<Id, ScheduleEntry>();
  for (const e of entries) {
    if (e.sandbox_session_id != null || e.one_month || e.effective_month > month) continue;
    const latest = governing.get(e.bill_id);
    if (latest === undefined || e.effective_month > latest.effective_month) governing.set(e.bill_id, e);
  }
  for (const e of governing.values()) {
    if (e.source === 'prune' && !e.is_terminator && e.effective_month < month) removed.push({ ...e, effective_month: month });
  }
  return removed;
}

// The stored plan of the configuration; null when its order is not a list of ids.
export function storedPlanOf(config: StrategyConfig, entries: readonly ScheduleEntry[], month: MonthKey): StoredPlan | null {
  const order = config.attack_order;
  if (!Array.isArray(order) || !order.every((id) => typeof id === 'number')) return null;
  return { order: order as Id[], budget: config.monthly_budget, entries: planEntriesKey(storedPlanEntries(entries, month)) };
}

// The shown order and budget of a stored plan, for a page that opens on it:
// its cards that are still candidates in its order, then any other candidate.
export function setupFromStored(setup: AttackSetup, stored: StoredPlan, candidates: readonly PruneCandidate[]): AttackSetup {
  const ids = new Set(candidates.map((c) => c.id));
  const kept = stored.order.filter((id) => ids.has(id));
  const order = [...kept, ...setup.order.filter((id) => !kept.includes(id))];
  return { ...setup, order, budgetText: stored.budget === null ? setup.budgetText : String(stored.budget) };
}

export const sameOrder = (a: readonly Id[], b: readonly Id[]) => a.length === b.length && a.every((id, i) => id === b[i]);

// True when applying the previewed plan would store exactly what is stored:
// the same order, the same budget and the same payment changes.
export function changesNothing(plan: StrategyPlan, request: StrategyRequest, stored: StoredPlan | null): boolean {
  if (stored === null || stored.budget === null || plan.monthly_budget === null) return false;
  return sameOrder(request.attack_order, stored.order) && toCents(plan.monthly_budget) === toCents(stored.budget)
    && planEntriesKey(plan.schedule_entries) === stored.entries;
}

// The month the projection shows the last of the cards paid off, or null when
// one of them still owes at its end. A card that owes nothing today is paid
// already. Undefined without a projection to read.
export function projectedDebtFreeMonth(
  ids: readonly Id[], accounts: readonly Pick<Account, 'id' | 'current_balance'>[],
  months: Readonly<Record<MonthKey, ProjectionMonth>> | null | undefined,
): MonthKey | null | undefined {
  if (!months || Object.keys(months).length === 0) return undefined;
  let last: MonthKey | null = null;
  for (const id of ids) {
    const owedNow = accounts.find((a) => a.id === id)?.current_balance ?? 0;
    if (toCents(Math.abs(owedNow)) === 0) continue;
    const paid = projectionPayoffMonth(id, owedNow, months);
    if (paid === null) return null;
    if (last === null || paid > last) last = paid;
  }
  return last;
}

// One line per plan payment a clear removes, in month order, then the
// applied plan's settings.
export function clearLines(entries: readonly ScheduleEntry[], bills: readonly { id: Id; label: string }[]): string[] {
  const sorted = entries.slice().sort((a, b) => a.effective_month.localeCompare(b.effective_month)
    || a.bill_id - b.bill_id || a.one_month - b.one_month);
  const lines = sorted.map((e) => {
    const label = bills.find((b) => b.id === e.bill_id)?.label ?? 'a bill';
    const when = e.one_month ? `for ${formatMonthLong(e.effective_month)} only` : `from ${formatMonthLong(e.effective_month)}`;
    return `${formatMoney(e.amount)} on ${label} ${when}`;
  });
  return [...lines, 'the applied plan\'s order and budget'];
}

// Why a card's payment bill cannot carry its share in the months listed.
const OFF_BUDGET_WHY: Record<OffBudgetReason, string> = {
  not_due: 'its payment bill does not fall due then',
  not_started: 'its payment bill has not started yet',
  ended: 'its payment bill has ended',
  set_by_you: 'you set the payment for that month yourself',
  already_paid: 'that month\'s payment is already ticked off',
  envelope_spent: 'its payment bill\'s envelope is spent this month',
  others_pay_more: 'other bills into the card pay more than its share',
  unsettled: 'its other bills\' payments move with the plan\'s',
};

// How many months a line names before it counts the rest.
export const OFF_BUDGET_MONTHS_SHOWN = 4;

// One line per card and reason the plan answers as not paid its share: the
// card, the months (the first few, then how many more) and why.
export function offBudgetLines(plan: Pick<StrategyPlan, 'off_budget'>): string[] {
  return (plan.off_budget ?? []).map((gap) => {
    const shown = gap.months.slice(0, OFF_BUDGET_MONTHS_SHOWN).map(formatMonthLong).join(', ');
    const more = gap.months.length - OFF_BUDGET_MONTHS_SHOWN;
    const months = more > 0 ? `${shown} and ${more} more ${more === 1 ? 'month' : 'months'}` : shown;
    const why = OFF_BUDGET_WHY[gap.reason] ?? 'its payment bill cannot pay it';
    return `${gap.name} is not paid its share in ${months}: ${why}.`;
  });
}
