// The Prune view's own arithmetic: which cards can be planned, when a card is
// paid off at its current payment, the month-by-month cascade of an attack
// order within a budget, and the order the view recommends. The applied plan
// itself is the back end's; everything here runs in the page.
//
// Months are counted from the current month, which every caller passes in,
// so nothing here reads the clock. Balances are what is owed (positive).
import type { Account, Bill, Id, MonthKey, ProjectionMonth, ScheduleEntry, StrategyConfig, StrategyPlan } from '../../answers';
import { isPayInFullCard } from '../../cards/debt';
import { addMonths, monthKeyOf, parseYearMonth, type YearMonth } from '../../format/months';
import { monthsToPayOff, PAYOFF_HORIZON_MONTHS, projectionPayoffMonth } from '../../cards/payoff';
import { roundCents, sumAmounts, toCents } from '../../format/money';
import { readAmount } from '../../format/inputRules';
import { ratePercentShown } from '../../format/rates';
import { moveItem } from '../../widgets/SortableList';

// No estimate looks further ahead than the payoff rule does.
export const HORIZON_MONTHS = PAYOFF_HORIZON_MONTHS;

// A card the user can put in an attack order: an active credit card that is
// not paid in full each month, owes something, and has a payment bill.
// `payingBills` are every active bill paying into it, the payment bill among
// them: the plan counts them all.
export interface PruneCandidate extends Account {
  paymentBill: Bill;
  payingBills: Bill[];
}

export interface CascadeResult {
  // None when the cascade does not finish within the horizon.
  debtFreeMonth: MonthKey | null;
  // Unrounded.
  totalInterest: number;
}

// The card's payment bill: of the active, user-made bills paying into it, the
// one with the largest amount (the first listed on ties).
function paymentBillOf(account: Account, bills: readonly Bill[]): Bill | undefined {
  let best: Bill | undefined;
  for (const bill of bills) {
    if (!bill.is_active || bill.is_auto_generated || bill.pay_to_account_id !== account.id) continue;
    if (best === undefined || bill.default_amount > best.default_amount) best = bill;
  }
  return best;
}

// The candidates, largest balance first (ties keep the account list's order).
export function pruneCandidates(accounts: readonly Account[], bills: readonly Bill[]): PruneCandidate[] {
  const out: PruneCandidate[] = [];
  for (const account of accounts) {
    if (account.type !== 'credit_card' || !account.is_active || isPayInFullCard(account)) continue;
    if (!(account.current_balance > 0)) continue;
    const paymentBill = paymentBillOf(account, bills);
    const payingBills = bills.filter((b) => b.is_active && b.pay_to_account_id === account.id && b.sandbox_session_id == null);
    if (paymentBill) out.push({ ...account, paymentBill, payingBills });
  }
  return out.sort((a, b) => b.current_balance - a.current_balance);
}

// What the card is paid each month as things stand: every bill paying into it.
export function monthlyPayment(card: Pick<PruneCandidate, 'payingBills'>): number {
  return sumAmounts(card.payingBills.map((b) => b.display_amount ?? b.default_amount));
}

export function annualRate(card: Account): number {
  return card.interest_rate ?? 0;
}

// Whole months from `from` to the month of `key` (negative when before).
export function monthsFrom(from: YearMonth, key: MonthKey): number | null {
  const to = parseYearMonth(key);
  return to ? (to.year - from.year) * 12 + (to.month - from.month) : null;
}

// The month the card is paid off at its current payment (the payoff rule of
// cards/payoff); none when it is not within the horizon or there is nothing
// to pay or no payment.
export function payoffMonthAtCurrentPace(
  balance: number | null | undefined,
  rate: number | null | undefined,
  payment: number | null | undefined,
  current: YearMonth,
): MonthKey | null {
  const months = monthsToPayOff(balance, rate, payment);
  return months === null ? null : monthKeyOf(addMonths(current, months));
}

// When the card is paid off at its current payment: the forecast's own month
// when the projection shown (one without a plan) reaches it; otherwise the
// page's estimate, said to be one.
export function paceMonth(
  card: PruneCandidate, months: Readonly<Record<MonthKey, ProjectionMonth>> | null | undefined, current: YearMonth,
): { month: MonthKey | null; estimate: boolean } {
  const projected = projectionPayoffMonth(card.id, card.current_balance, months);
  if (projected !== null) return { month: projected, estimate: false };
  const month = payoffMonthAtCurrentPace(card.current_balance, annualRate(card), monthlyPayment(card), current);
  return { month, estimate: month !== null };
}

// The cascade's figures for cards in attack order, in flat arrays: the
// search below runs thousands of cascades and reuses them.
class CascadeCards {
  readonly balance: Float64Array;
  readonly rate: Float64Array; // monthly
  readonly payment: Float64Array;

  constructor(n: number) {
    this.balance = new Float64Array(n);
    this.rate = new Float64Array(n);
    this.payment = new Float64Array(n);
  }

  static of(cards: readonly PruneCandidate[]): CascadeCards {
    const out = new CascadeCards(cards.length);
    cards.forEach((card, i) => out.set(i, card));
    return out;
  }

  set(i: number, card: PruneCandidate): void {
    this.balance[i] = card.current_balance;
    this.rate[i] = annualRate(card) / 12;
    this.payment[i] = monthlyPayment(card);
  }

  // Card `from` of `source` in place `to`.
  copy(to: number, source: CascadeCards, from: number): void {
    this.balance[to] = source.balance[from];
    this.rate[to] = source.rate[from];
    this.payment[to] = source.payment[from];
  }
}

// The cascade of cards in attack order over at most `maxMonths` months:
// `months` is how many months pass until every card is paid off (the
// debt-free month's distance from the current month), or null.
//
// Each month the first unpaid card is attacked with whatever the budget
// leaves after the other unpaid cards' own payments (never less than its own
// payment); every unpaid card first adds its month's interest. Money freed by
// a paid-off card so reaches the attacked card, never the others.
//
// With `giveUpWhenStalled` a month in which no unpaid card ends owing less
// (and none has a negative rate) ends the run at once with null: the next
// month then repeats it on balances at least as large, so the cascade can
// never finish. The interest of such a run is not worked out.
function runCascade(
  cards: CascadeCards,
  budget: number,
  maxMonths: number,
  giveUpWhenStalled = false,
  owed: Float64Array = new Float64Array(cards.balance.length),
): { months: number | null; totalInterest: number } {
  const { rate, payment } = cards;
  const n = owed.length;
  owed.set(cards.balance);
  // Unpaid cards are those from `first` on whose `paid` mark is 0.
  const paid = new Uint8Array(n);
  let first = 0;
  let totalInterest = 0;
  for (let month = 0; month < maxMonths; month++) {
    while (first < n && paid[first]) first++;
    if (first === n) return { months: month, totalInterest };
    let others = 0;
    for (let i = first + 1; i < n; i++) if (!paid[i]) others += payment[i];
    const attack = Math.max(budget - others, payment[first]);
    let stalled = giveUpWhenStalled;
    for (let i = first; i < n; i++) {
      if (paid[i]) continue;
      const before = owed[i];
      const interest = before * rate[i];
      totalInterest += interest;
      const due = before + interest;
      const after = Math.max(0, due - Math.min(i === first ? attack : payment[i], due));
      owed[i] = after;
      if (after <= 0) paid[i] = 1;
      if (stalled && !(after >= before && after > 0 && rate[i] >= 0)) stalled = false;
    }
    if (stalled) return { months: null, totalInterest: Number.NaN };
  }
  while (first < n && paid[first]) first++;
  // The last card paid off in the horizon's final month still finishes.
  return { months: first === n ? maxMonths : null, totalInterest };
}

export function simulateCascade(cards: readonly PruneCandidate[], budget: number, current: YearMonth): CascadeResult {
  const { months, totalInterest } = runCascade(CascadeCards.of(cards), budget, HORIZON_MONTHS);
  return { debtFreeMonth: months === null ? null : monthKeyOf(addMonths(current, months)), totalInterest };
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

// Up to this many candidates every ordering is tried; above it the work
// (n! cascades) would hold up the page, and a local search takes over.
export const EXHAUSTIVE_LIMIT = 7;

// The months until debt-free of each ordering tried, keeping the first
// ordering with the fewest. A cascade is abandoned once it runs as long as
// the best so far, since it could at most tie, and a tie keeps the first.
class OrderSearch {
  best: number[] | null = null;
  bestMonths = HORIZON_MONTHS + 1;
  private readonly ordered: CascadeCards;
  private readonly owed: Float64Array;

  constructor(
    private readonly cards: CascadeCards,
    private readonly budget: number,
  ) {
    this.ordered = new CascadeCards(cards.balance.length);
    this.owed = new Float64Array(cards.balance.length);
  }

  // True when `order` (positions in the candidate list) is now the best.
  try(order: readonly number[]): boolean {
    order.forEach((from, to) => this.ordered.copy(to, this.cards, from));
    const { months } = runCascade(this.ordered, this.budget, Math.min(this.bestMonths, HORIZON_MONTHS), true, this.owed);
    if (months === null || months >= this.bestMonths) return false;
    this.best = order.slice();
    this.bestMonths = months;
    return true;
  }
}

// Beyond the exhaustive limit: from each of the usual orders (as listed,
// smallest balance first, highest rate first, smallest balance-to-payment
// ratio first), move one card to another place or swap two cards while that
// gets debt-free sooner; the best of these climbs wins, the earlier start on
// ties.
function localSearch(cards: CascadeCards, budget: number, candidates: readonly PruneCandidate[]): number[] | null {
  const positions = candidates.map((_, i) => i);
  const by = (key: (c: PruneCandidate) => number) =>
    positions.slice().sort((a, b) => key(candidates[a]) - key(candidates[b]));
  const starts = [
    positions,
    by((c) => c.current_balance),
    by((c) => -annualRate(c)),
    by((c) => balanceToPayment(c)),
  ];
  let best: OrderSearch | null = null;
  for (const start of starts) {
    const climb = new OrderSearch(cards, budget);
    if (!climb.try(start)) continue;
    for (let improved = true; improved; ) {
      improved = false;
      const order: number[] = climb.best!;
      for (let i = 0; i < order.length && !improved; i++) {
        for (let j = 0; j < order.length && !improved; j++) {
          if (i === j) continue;
          improved = climb.try(moveItem(order, i, j)) || (i < j && climb.try(swap(order, i, j)));
        }
      }
    }
    if (best === null || climb.bestMonths < best.bestMonths) best = climb;
  }
  return best?.best ?? null;
}

function swap(order: readonly number[], i: number, j: number): number[] {
  const next = order.slice();
  [next[i], next[j]] = [next[j], next[i]];
  return next;
}

function balanceToPayment(card: PruneCandidate): number {
  const payment = monthlyPayment(card);
  return payment > 0 ? card.current_balance / payment : Number.POSITIVE_INFINITY;
}

// The attack order (candidates, as listed) that gets debt-free soonest
// within the budget; on ties the first ordering found. None without
// candidates or when no ordering finishes within the horizon.
export function recommendAttackOrder(candidates: readonly PruneCandidate[], budget: number): PruneCandidate[] | null {
  if (candidates.length === 0) return null;
  const cards = CascadeCards.of(candidates);
  let best: number[] | null;
  if (candidates.length <= EXHAUSTIVE_LIMIT) {
    const search = new OrderSearch(cards, budget);
    for (const order of permutations(candidates.map((_, i) => i))) search.try(order);
    best = search.best;
  } else {
    best = localSearch(cards, budget, candidates);
  }
  return best ? best.map((i) => candidates[i]) : null;
}

// What the view starts from when it first has candidates: the budget that
// keeps every card at its current payment, the smallest balance attacked
// first, and the recommendation for that budget (the same order when none
// finishes).
export interface AttackSetup {
  budgetText: string;
  order: Id[];
  recommended: Id[];
}

export function initialSetup(candidates: readonly PruneCandidate[]): AttackSetup {
  const total = candidates.reduce((sum, c) => sum + monthlyPayment(c), 0);
  const budget = roundCents(total);
  const snowball = candidates
    .slice()
    .sort((a, b) => a.current_balance - b.current_balance)
    .map((c) => c.id);
  const recommended = recommendAttackOrder(candidates, budget);
  return { budgetText: String(budget), order: snowball, recommended: recommended ? recommended.map((c) => c.id) : snowball };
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

// The recommendation for the budget as typed: it follows every change of
// the budget, so the order called fastest is the fastest at the budget shown.
// The fallback order when none finishes.
export function recommendationFor(candidates: readonly PruneCandidate[], budgetText: string, fallback: readonly Id[]): Id[] {
  const budget = budgetAmount(budgetText);
  const order = budget > 0 ? recommendAttackOrder(candidates, budget) : null;
  return order ? order.map((c) => c.id) : fallback.slice();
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

// The budget field read exactly: why the text is no amount, or none (blank is
// the minimums). Text that is no amount is never sent as another number.
export function budgetReason(budgetText: string): string | null {
  return readAmount(budgetText, { optional: true }).reason;
}

// The budget the text stands for: 0 when blank or refused (its reason holds
// the preview back).
export function budgetAmount(budgetText: string): number {
  return readAmount(budgetText, { optional: true }).value ?? 0;
}

export interface StrategyRequest {
  attack_order: Id[];
  monthly_budget: number | null;
}

// An empty budget, or one that reads as 0, lets the back end use the cards'
// minimum payments.
export function strategyRequest(order: readonly Id[], budgetText: string): StrategyRequest {
  const budget = budgetAmount(budgetText);
  return { attack_order: order.slice(), monthly_budget: budget === 0 ? null : budget };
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
  entries: readonly { bill_id: Id; effective_month: MonthKey; amount: number | null }[],
): string {
  const kept = new Map<string, number | null>();
  for (const e of entries) kept.set(`${e.bill_id} ${e.effective_month}`, e.amount === null ? null : toCents(e.amount));
  return [...kept].map(([at, cents]) => `${at} ${cents}`).sort().join('\n');
}

// The live Prune entries of the schedules from `month` on.
export function storedPlanEntries(entries: readonly ScheduleEntry[], month: MonthKey): ScheduleEntry[] {
  return entries.filter((e) => e.source === 'prune' && e.effective_month >= month && e.sandbox_session_id == null);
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

// True when applying the previewed plan would store exactly what is stored:
// the same order, the same budget and the same payment changes.
export function changesNothing(plan: StrategyPlan, request: StrategyRequest, stored: StoredPlan | null): boolean {
  if (stored === null || stored.budget === null || plan.monthly_budget === null) return false;
  const sameOrder = request.attack_order.length === stored.order.length
    && request.attack_order.every((id, i) => id === stored.order[i]);
  return sameOrder && toCents(plan.monthly_budget) === toCents(stored.budget)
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
