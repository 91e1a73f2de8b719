// The summary card's arithmetic: the accounts it adds up and the month's
// starting balance, rows and closing, from the checklist and the forecast.
import type { Account, ChecklistBill, Id, Projection, ProjectionMonth, ThisMonth } from '../../answers';
import { isDebtType } from '../../cards/debt';
import { toCents } from '../../format/money';
import { shiftMonthKey } from '../../format/months';
import { idListText, readJsonList } from '../../storage';
import { billSourceAccount, isAccountRefSet, itemAccount, transferAccounts } from '../../fallback';
import { isCardPaymentRow, paidAmountUnknown } from './cardPayments';
import type { MonthClass } from './months';
import { shownAmount, sum, type ChecklistEntry } from './rows';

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
  // The account items without one of their own use, as the forecast answers it.
  fallback?: Id | null;
}


const balanceIn = (month: ProjectionMonth, id: Id): number | null => {
  const v = month.account_balances[String(id)];
  return typeof v === 'number' && Number.isFinite(v) ? v : null;
};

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
  const fallback = context.fallback ?? null;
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
