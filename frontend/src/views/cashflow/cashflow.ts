// The rules of the month checklist, apart from React: which month class the
// shown month is in, which rows may be ticked, which card payments are left
// out of a future month, how the sections are sorted, what the status strip
// says and what the summary card adds up.
//
// Months are keys "YYYY-MM-01" throughout; "today" is passed in as the key of
// the current month so that nothing here reads the clock.
import type {
  Account, ChecklistBill, ChecklistIncome, ChecklistOneTimeExpense, ChecklistOneTimeIncome, ChecklistTransfer,
  EventType, Id, Projection, ProjectionMonth, ThisMonth,
} from '../../answers';
import { isDebtType } from '../../cards/debt';
import { formatMoney, MINUS, toCents } from '../../format/money';
import { addMonths, formatMonthLong, monthKeyOf, parseYearMonth, shiftMonthKey } from '../../format/months';
import { idListText, readJsonList } from '../../storage';
import { billSourceAccount, fallbackAccount, isAccountRefSet, itemAccount, transferAccounts } from '../../fallback';
import { compareLabels, readSortState, sortInDirection, type SortState as ListSort } from '../../lists/sortState';

// ---- Months ----

// past: before this month; current: this month; next: the month after it;
// later: every month after next. Next and later together are the future.
export type MonthClass = 'past' | 'current' | 'next' | 'later';

export function monthClass(monthKey: string, todayKey: string): MonthClass {
  const shown = parseYearMonth(monthKey);
  const today = parseYearMonth(todayKey);
  if (!shown || !today) return 'current';
  const diff = shown.year * 12 + shown.month - (today.year * 12 + today.month);
  if (diff < 0) return 'past';
  if (diff === 0) return 'current';
  return diff === 1 ? 'next' : 'later';
}

export const isFuture = (cls: MonthClass) => cls === 'next' || cls === 'later';

// Ticks are allowed this month and next, in a later month only while the
// user has unlocked it, and never in the past.
export function canToggle(cls: MonthClass, unlocked: boolean): boolean {
  if (cls === 'current' || cls === 'next') return true;
  return cls === 'later' && unlocked;
}

// The key of a month handed over by another view (any "YYYY-MM..." text), or
// today's key when there is none or it is not a month.
export function normalizeMonthKey(month: string | null | undefined, todayKey: string): string {
  const ym = parseYearMonth(month);
  return ym ? monthKeyOf(ym) : todayKey;
}

// A step of the month or year picker; a step that would leave the years from
// `firstYear` to `lastYear` leaves the month as it is.
export function stepMonth(monthKey: string, months: number, firstYear: number, lastYear: number, lastKey?: string): string {
  const ym = parseYearMonth(monthKey);
  if (!ym) return monthKey;
  const next = addMonths(ym, months);
  if (next.year < firstYear || next.year > lastYear) return monthKey;
  const key = monthKeyOf(next);
  return lastKey !== undefined && key > lastKey && months > 0 ? monthKey : key;
}

// The month a choice of month or year lands on, kept at or before the last
// month offered (the projection's last month: later ones are no forecast).
export function clampMonth(key: string, lastKey?: string): string {
  return lastKey !== undefined && key > lastKey ? lastKey : key;
}

// ---- Rows ----

export type ChecklistEntry = ChecklistBill | ChecklistIncome | ChecklistOneTimeIncome | ChecklistOneTimeExpense | ChecklistTransfer;

export type Row =
  // `advice`: what to do after ticking a payment into a card or credit line.
  | { kind: 'bill'; item: ChecklistBill; advice?: string | null }
  | { kind: 'income'; item: ChecklistIncome }
  | { kind: 'one_time_income'; item: ChecklistOneTimeIncome }
  | { kind: 'one_time_expense'; item: ChecklistOneTimeExpense }
  | { kind: 'one_time_transfer'; item: ChecklistTransfer };

// The event type a row is ticked under: its kind, or 'paycheck' for one
// paycheck of a weekly or biweekly stream, whose id may equal another
// stream's.
export const eventTypeOf = (row: Row): EventType =>
  row.kind === 'income' && row.item.original_stream_id != null ? 'paycheck' : row.kind;

export const rowKey = (row: Row) => `${eventTypeOf(row)}:${row.item.id}`;

// The amount a row shows: its `amount`, else its `display_amount`, else its
// `default_amount`, else 0.
export function shownAmount(item: ChecklistEntry): number {
  const { amount, display_amount, default_amount } = item as {
    amount?: number | null; display_amount?: number | null; default_amount?: number | null;
  };
  return amount ?? display_amount ?? default_amount ?? 0;
}

export function allRows(data: ThisMonth): Row[] {
  return [
    ...data.income_streams.map((item): Row => ({ kind: 'income', item })),
    ...data.one_time_income.map((item): Row => ({ kind: 'one_time_income', item })),
    ...data.one_time_expenses.map((item): Row => ({ kind: 'one_time_expense', item })),
    ...data.one_time_transfers.map((item): Row => ({ kind: 'one_time_transfer', item })),
    ...data.bills.map((item): Row => ({ kind: 'bill', item })),
  ];
}

export const isIncomeKind = (kind: Row['kind']) => kind === 'income' || kind === 'one_time_income';
export const isOneTimeKind = (kind: Row['kind']) => kind === 'one_time_income' || kind === 'one_time_expense';

// ---- Card payments ----

const isCard = (a: Account) => a.type === 'credit_card';

const balanceIn = (month: ProjectionMonth, id: Id): number | null => {
  const v = month.account_balances[String(id)];
  return typeof v === 'number' && Number.isFinite(v) ? v : null;
};

// In a future month the projection covers, a bill that pays a card (not paid
// in full) or a line of credit is left out when that account carries no debt
// at the month's end. Balances are closing balances, so the payment that
// clears the debt would vanish in its own payoff month: a bill to which the
// projection applied an amount that month always stays.
export function withoutPaidOffCardBills(
  data: ThisMonth,
  cls: MonthClass,
  projection: Projection | null,
  accounts: readonly Account[],
): ThisMonth {
  const month = isFuture(cls) ? projection?.months[data.month] : undefined;
  if (!month) return data;
  const debtFree = new Set(
    accounts
      .filter((a) => (isCard(a) && a.cc_payment_type !== 'full') || a.type === 'line_of_credit')
      .filter((a) => (balanceIn(month, a.id) ?? -1) >= 0)
      .map((a) => a.id),
  );
  if (debtFree.size === 0) return data;
  const applied = (bill: ChecklistBill) => (month.bills_applied[String(bill.id)] ?? 0) > 0;
  const bills = data.bills.filter(
    (b) => b.pay_to_account_id === null || !debtFree.has(b.pay_to_account_id) || applied(b),
  );
  return bills.length === data.bills.length ? data : { ...data, bills };
}

// ---- Ticked card payments ----

// A payment into a card or a credit line is worked out from a balance, and a
// balance is not kept: so the back end keeps the figure the row showed with
// the tick itself, and a ticked row shows that figure (an earlier version's
// tick kept none).

// A ticked bill that no figure says what it paid.
export const paidAmountUnknown = (bill: Pick<ChecklistBill, 'completed' | 'amount_kept'>) =>
  bill.completed && bill.amount_kept === false;

// What a person who ticked a payment into a card or a line of credit must do
// next, since a tick changes no balance: which two balances, and by how much.
export function paymentAdvice(
  bill: ChecklistBill, accounts: readonly Account[], defaultAccountId: Id | null | undefined,
): string | null {
  if (!bill.completed) return null;
  const target = accounts.find((a) => a.id === bill.pay_to_account_id);
  if (!target || !isDebtType(target.type)) return null;
  const sourceId = billSourceAccount(bill.pay_from_account_id, accounts, fallbackAccount(accounts, defaultAccountId));
  const source = accounts.find((a) => a.id === sourceId)?.name ?? 'the paying account';
  if (paidAmountUnknown(bill)) {
    return `Update two balances by what you paid: lower ${source}, and lower what ${target.name} owes. ` +
      'The amount was worked out from the balance when it was ticked and was not kept.';
  }
  const paid = formatMoney(shownAmount(bill));
  return `Update two balances: lower ${source} by ${paid}, and lower what ${target.name} owes by ${paid}.`;
}

// ---- Sorting, filter and sections ----

export type SortKey = 'label' | 'amount';
export type SortState = ListSort<SortKey>;

export const defaultSort: SortState = { key: 'label', dir: 'asc' };

export function readSort(stored: string | null): SortState {
  return readSortState(stored, ['label', 'amount'], defaultSort);
}

export function sortButtonText(current: SortState, key: SortKey): string {
  const base = key === 'label' ? 'A-Z ' : '$ ';
  return current.key === key ? base + (current.dir === 'asc' ? '↑' : '↓') : base;
}

// Rows that compare equal keep the answer's order, in either direction.
export function sortRows<R extends Row>(rows: readonly R[], sort: SortState): R[] {
  const compare =
    sort.key === 'label'
      ? (a: R, b: R) => compareLabels(a.item.label, b.item.label)
      : (a: R, b: R) => shownAmount(a.item) - shownAmount(b.item);
  return sortInDirection(rows, compare, sort.dir);
}

// A section per kind of item of the month's checklist (paychecks sit with
// their streams under 'income').
export type SectionId = Row['kind'];

export interface Section {
  id: SectionId;
  title: string;
  rows: Row[];
  // One-time and transfer sections can add an item, and show even when empty.
  addable: boolean;
}

const sectionTitles: Record<SectionId, string> = {
  income: 'Income',
  one_time_income: 'One-time income',
  one_time_expense: 'One-time expenses',
  one_time_transfer: 'Transfers',
  bill: 'Bills',
};

// The sections in page order. Bills list the cards' payment bills first, as
// their own group, then the others; the sort orders every row within its
// group, so no row stays in a fixed order whatever the sort says. The
// one-time filter keeps only the one-time income and expense sections.
export function buildSections(
  data: ThisMonth, sort: SortState, oneTimeOnly: boolean, cardBills?: ReadonlySet<Id>,
): Section[] {
  const rows = allRows(data);
  const of = (id: SectionId) => rows.filter((r) => r.kind === id);
  const bills = of('bill');
  const auto = bills.filter((r) => r.kind === 'bill' && isAutomaticRow(r.item, cardBills));
  const others = bills.filter((r) => !(r.kind === 'bill' && isAutomaticRow(r.item, cardBills)));
  const ids: SectionId[] = oneTimeOnly
    ? ['one_time_income', 'one_time_expense']
    : ['income', 'one_time_income', 'one_time_expense', 'one_time_transfer', 'bill'];
  return ids.map((id) => ({
    id,
    title: sectionTitles[id],
    rows: id === 'bill' ? [...sortRows(auto, sort), ...sortRows(others, sort)] : sortRows(of(id), sort),
    addable: id === 'one_time_income' || id === 'one_time_expense' || id === 'one_time_transfer',
  }));
}

// ---- Texts ----

export function tickVerb(kind: Row['kind']): string {
  if (isIncomeKind(kind)) return 'received';
  return kind === 'one_time_transfer' ? 'transferred' : 'paid';
}

// The question a tick asks first in a future month.
export function tickQuestion(row: Row): string {
  const label = row.item.label ?? '';
  return row.item.completed
    ? `Remove early completion for "${label}"?`
    : `Mark "${label}" as already ${tickVerb(row.kind)}?`;
}

export function tickTitle(row: Row, cls: MonthClass): string {
  if (isFuture(cls)) return row.item.completed ? 'Remove early completion' : `Mark as already ${tickVerb(row.kind)}`;
  return row.item.completed ? 'Mark incomplete' : 'Mark complete';
}

export interface StatusStrip {
  icon?: string;
  text: string;
  // The current month's pending amounts, when some items are still open.
  pending?: string;
}

// Pending amounts count unticked items at the amount their rows show, so the
// strip and the rows below it agree for computed card payments, schedule
// entries, seasonal months and escalated bills alike.
export function statusStrip(data: ThisMonth, cls: MonthClass): StatusStrip {
  const month = formatMonthLong(data.month);
  if (isFuture(cls)) return { icon: '🌸', text: `Forecast for ${month} — click any event to edit` };
  if (cls === 'past') return { icon: '◷', text: `Historical record for ${month}` };
  const rows = allRows(data);
  if (rows.length === 0) return { text: 'No events scheduled this month.' };
  const ticked = rows.filter((r) => r.item.completed).length;
  if (ticked === rows.length) return { text: 'All events settled ✓' };
  const open = rows.filter((r) => !r.item.completed);
  const income = sum(open.filter((r) => isIncomeKind(r.kind)).map((r) => shownAmount(r.item)));
  const outflow = sum(open.filter((r) => r.kind === 'bill' || r.kind === 'one_time_expense').map((r) => shownAmount(r.item)));
  return {
    text: `${ticked} of ${rows.length} settled`,
    pending: `${pendingSide(income, '+')} · ${pendingSide(outflow, MINUS)} pending`,
  };
}

// One side of the pending line always carries its sign, $0.00 included, so the
// line reads the same whichever side has run out; a side that sums below
// zero (negative amounts typed in) shows the other sign rather than two.
function pendingSide(value: number, sign: '+' | typeof MINUS): string {
  const text = formatMoney(Math.abs(value));
  if (toCents(value) >= 0) return `${sign}${text}`;
  return `${sign === '+' ? MINUS : '+'}${text}`;
}

// ---- Summary card ----

const sum = (values: readonly number[]) => values.reduce((a, b) => a + b, 0);

// The accounts the summary may add up: the cash accounts. What is owed on a
// card or a line of credit is not cash, so neither is offered.
export const summaryChoices = (accounts: readonly Account[]) => accounts.filter((a) => !isDebtType(a.type));

function defaultSummaryAccounts(accounts: readonly Account[]): Id[] {
  const first = accounts.find((a) => a.type === 'checking') ?? summaryChoices(accounts)[0];
  return first ? [first.id] : [];
}

// The stored choice (a JSON list of ids as texts), kept to accounts that can
// be chosen; nothing usable stored gives the first checking account, else the
// first account that is not a credit card.
export function readSummaryAccounts(stored: string | null, accounts: readonly Account[]): Id[] {
  const choices = new Set(summaryChoices(accounts).map((a) => a.id));
  const ids = (readJsonList(stored) ?? []).map((x) => Number(x)).filter((id) => choices.has(id));
  return ids.length > 0 ? [...new Set(ids)] : defaultSummaryAccounts(accounts);
}

export const writeSummaryAccounts = (ids: readonly Id[]) => idListText(ids);

// The choice after a click on one account's box: the last chosen account
// stays chosen.
export function toggleSummaryAccount(ids: readonly Id[], id: Id): Id[] {
  if (!ids.includes(id)) return [...ids, id];
  return ids.length === 1 ? [...ids] : ids.filter((x) => x !== id);
}

export interface SummaryTransfer {
  id: Id;
  label: string;
  amount: number;
  // What the transfer does to the chosen accounts: its amount in, minus its
  // amount out.
  effect: number;
}

// What the summary card can say of the month:
// - forecast: the projection holds the month; the closing is its closing,
//   and what it changes beyond the listed items in accounts that earn or are
//   paid into (interest, growth, payments into them) is a row of its own;
// - items: the current month before a projection is held; the closing is the
//   starting balance and the listed items;
// - recorded: a past month; only what was ticked, with no balances, since
//   none were recorded then;
// - outside: a later month the projection does not reach; no closing.
export type SummaryKind = 'forecast' | 'items' | 'recorded' | 'outside';

export interface Summary {
  kind: SummaryKind;
  startingBalance: number | null;
  regularIncome: number;
  oneTimeIncome: number;
  regularBills: number;
  // The payment bills of credit cards, and apart from them those of lines
  // of credit, so that each row's label is true of what it adds up.
  cardPayments: number;
  creditLinePayments: number;
  oneTimeExpenses: number;
  // Counted bills whose ticked payment kept no figure, so no row adds them.
  unkeptPayments: number;
  transfers: SummaryTransfer[];
  // Interest and other changes the forecast makes beyond the listed items.
  otherChanges: number;
  // The cents by which the rows, each rounded, miss the closing in accounts
  // where nothing but the listed items moves money: amounts kept to fractions
  // of a cent (a bill of $12.3456 is charged as such and listed as $12.35).
  // Not a change of its own, so no row; the card says it in a note.
  rounding: number;
  projectedClosing: number | null;
}

export interface SummaryContext {
  // Bills that are cards' own payment bills (listed as card payments).
  cardBills?: ReadonlySet<Id>;
  // The settings' default account: items without an account of their own use it.
  defaultAccountId?: Id | null;
}

// The checklist does not say which bill is an account's payment bill; the
// store's bill list does (`cardBills`, from its mark).
export function isCardPaymentRow(bill: Pick<ChecklistBill, 'id'>, cardBills?: ReadonlySet<Id>): boolean {
  return cardBills?.has(bill.id) ?? false;
}

// The rows listed first, as their own group, with the Auto / Locked badge:
// the accounts' payment bills and the bills the system made itself (an older
// file's automatic bills), whose amounts the person did not type.
export function isAutomaticRow(bill: Pick<ChecklistBill, 'id' | 'is_auto_generated'>, cardBills?: ReadonlySet<Id>): boolean {
  return bill.is_auto_generated === 1 || isCardPaymentRow(bill, cardBills);
}

const cents = (value: number) => toCents(value) / 100;

export function summarize(
  data: ThisMonth,
  cls: MonthClass,
  chosen: readonly Id[],
  accounts: readonly Account[],
  projection: Projection | null,
  context: SummaryContext = {},
): Summary {
  const picked = accounts.filter((a) => chosen.includes(a.id));
  const fallback = fallbackAccount(accounts, context.defaultAccountId);
  const inChosen = (id: Id | null) => id !== null && chosen.includes(id);

  // The past shows what was ticked; elsewhere ticked items already happened.
  const counts = <T extends { completed: boolean }>(items: readonly T[]) =>
    items.filter((i) => (cls === 'past' ? i.completed : !i.completed));
  const amount = (item: ChecklistEntry) => shownAmount(item);
  // Each counted item with the account it moves money in (for a transfer,
  // its effect on the chosen accounts), so the rows and each account's own
  // share come from one list.
  type Flow = {
    row: 'regularIncome' | 'oneTimeIncome' | 'regularBills' | 'cardPayments' | 'creditLinePayments' | 'oneTimeExpenses';
    account: Id | null;
    amount: number;
  };
  const lines = new Set(accounts.filter((a) => a.type === 'line_of_credit').map((a) => a.id));
  const paymentRow = (b: ChecklistBill): Flow['row'] => {
    if (!isCardPaymentRow(b, context.cardBills)) return 'regularBills';
    return b.pay_to_account_id !== null && lines.has(b.pay_to_account_id) ? 'creditLinePayments' : 'cardPayments';
  };
  const flows: Flow[] = [
    ...counts(data.income_streams).map((i): Flow => ({ row: 'regularIncome', account: itemAccount(i.deposit_account_id, fallback), amount: amount(i) })),
    ...counts(data.one_time_income).map((i): Flow => ({ row: 'oneTimeIncome', account: itemAccount(i.deposit_account_id, fallback), amount: amount(i) })),
    ...counts(data.bills).map((b): Flow => ({
      row: paymentRow(b),
      account: billSourceAccount(b.pay_from_account_id, accounts, fallback),
      amount: amount(b),
    })),
    ...counts(data.one_time_expenses).map((e): Flow => ({ row: 'oneTimeExpenses', account: itemAccount(e.pay_from_account_id, fallback), amount: amount(e) })),
  ].filter((f) => inChosen(f.account));
  const routed = counts(data.one_time_transfers).map((t) => ({ t, ...transferAccounts(t, fallback) }));
  const transfers = routed
    .filter(({ from, to }) => inChosen(from) || inChosen(to))
    .map(({ t, from, to }) => {
      const value = t.amount ?? 0;
      return { id: t.id, label: t.label ?? '', amount: value, effect: (inChosen(to) ? value : 0) - (inChosen(from) ? value : 0) };
    });
  const total = (row: Flow['row']) => flows.filter((f) => f.row === row).reduce((a, f) => a + f.amount, 0);
  const rows = {
    regularIncome: total('regularIncome'),
    oneTimeIncome: total('oneTimeIncome'),
    regularBills: total('regularBills'),
    cardPayments: total('cardPayments'),
    creditLinePayments: total('creditLinePayments'),
    oneTimeExpenses: total('oneTimeExpenses'),
    unkeptPayments: counts(data.bills).filter(
      (b) => paidAmountUnknown(b) && inChosen(billSourceAccount(b.pay_from_account_id, accounts, fallback)),
    ).length,
    transfers,
  };
  const signed = (f: Flow) => (f.row === 'regularIncome' || f.row === 'oneTimeIncome' ? f.amount : -f.amount);
  // What the listed items do to one account.
  const netOf = (id: Id) =>
    sum(flows.filter((f) => f.account === id).map(signed)) +
    sum(routed.map(({ t, from, to }) => ((to === id ? t.amount ?? 0 : 0) - (from === id ? t.amount ?? 0 : 0))));
  const net = sum(picked.map((a) => netOf(a.id)));

  if (cls === 'past') {
    return { kind: 'recorded', startingBalance: null, ...rows, otherChanges: 0, rounding: 0, projectedClosing: null };
  }
  const shown = projection?.months[data.month];
  const previous = cls === 'current' ? undefined : projection?.months[shiftMonthKey(data.month, -1)];
  // Outside the current month an account starts where the projection closed
  // it the month before, when the projection holds that month. Each start is
  // taken to the cent, as every row is.
  const base = (a: Account) => cents(previous ? balanceIn(previous, a.id) ?? a.current_balance : a.current_balance);
  if (!shown) {
    if (cls !== 'current') {
      const startingBalance = previous ? sum(picked.map(base)) : null;
      return { kind: 'outside', startingBalance, ...rows, otherChanges: 0, rounding: 0, projectedClosing: null };
    }
    const startingBalance = sum(picked.map(base));
    return { kind: 'items', startingBalance, ...rows, otherChanges: 0, rounding: 0, projectedClosing: startingBalance + net };
  }
  // Per account, what the forecast did beyond the listed items. An account
  // that earns, or that a bill pays into, or whose transfer goes to a debt
  // (which takes at most what it owes and sends the rest back), changes
  // beyond them; in any other account only fractions of a cent can be left,
  // at most half a cent for each amount, the start included.
  const paidInto = new Set(counts(data.bills).map((b) => b.pay_to_account_id).filter(isAccountRefSet));
  const debtIds = new Set(accounts.filter((a) => isDebtType(a.type)).map((a) => a.id));
  const toDebtFrom = new Set(routed.filter(({ to }) => to !== null && debtIds.has(to)).map(({ from }) => from));
  const changesBeyond = (a: Account) =>
    ((a.type === 'savings' || a.type === 'investment') && (a.interest_rate ?? 0) > 0) || paidInto.has(a.id) || toDebtFrom.has(a.id);
  let otherChanges = 0;
  let rounding = 0;
  for (const a of picked) {
    const closing = cents(balanceIn(shown, a.id) ?? a.current_balance);
    const rest = cents(closing - base(a) - netOf(a.id));
    const amounts = flows.filter((f) => f.account === a.id).length + routed.filter(({ from, to }) => from === a.id || to === a.id).length + 1;
    if (changesBeyond(a) || Math.abs(toCents(rest)) > Math.ceil(amounts / 2)) otherChanges += rest;
    else rounding += rest;
  }
  const startingBalance = sum(picked.map(base));
  const projectedClosing = sum(picked.map((a) => balanceIn(shown, a.id) ?? a.current_balance));
  return { kind: 'forecast', startingBalance, ...rows, otherChanges: cents(otherChanges), rounding: cents(rounding), projectedClosing };
}

// The sign mark of a transfer row in the summary.
export function transferMark(effect: number): string {
  if (effect > 0) return '+ ';
  return effect < 0 ? '− ' : '⇄ ';
}
