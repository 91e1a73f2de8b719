// The balance table: its account columns (stored order less the hidden
// ones, kept in step with the account list), and what each cell shows in
// the current and forecast rows.
import type { Account, Bill, ProjectionMonth } from '../../answers';
import { isCardPaymentBill, isPayInFullCard, openingBalance } from '../../cards/debt';
import { moveItem } from '../../widgets/SortableList';
import { groupAccounts, listGroups, sameIds } from './series';

export interface Columns {
  order: string[];
  hidden: string[];
}

export function defaultColumnOrder(accounts: readonly Account[]): string[] {
  return groupAccounts(accounts, listGroups).map((a) => String(a.id));
}

// After a change of the account list: ids of vanished accounts leave both
// lists and accounts in neither join the end of the order (so other-type
// accounts come last). Nothing stored starts from the grouped order.
export function reconcileColumns(
  stored: { order: string[] | null; hidden: string[] | null },
  accounts: readonly Account[],
): Columns & { orderChanged: boolean; hiddenChanged: boolean } {
  const ids = accounts.map((a) => String(a.id));
  const exists = new Set(ids);
  const startOrder = stored.order ?? defaultColumnOrder(accounts);
  const startHidden = stored.hidden ?? [];
  const hidden = startHidden.filter((id) => exists.has(id));
  const order = startOrder.filter((id) => exists.has(id));
  const known = new Set([...order, ...hidden]);
  for (const id of ids) if (!known.has(id)) order.push(id);
  return { order, hidden, orderChanged: !sameIds(order, stored.order), hiddenChanged: !sameIds(hidden, stored.hidden) };
}

export function shownColumns({ order, hidden }: Columns): string[] {
  const off = new Set(hidden);
  return order.filter((id) => !off.has(id));
}

// Hiding a column keeps its place in the order; the last shown one stays.
export function hideColumn(columns: Columns, id: string): Columns {
  if (columns.hidden.includes(id) || shownColumns(columns).length <= 1) return columns;
  return { order: columns.order, hidden: [...columns.hidden, id] };
}

// A column shown again joins the end.
export function showColumn(columns: Columns, id: string): Columns {
  if (!columns.hidden.includes(id)) return columns;
  return { order: [...columns.order.filter((x) => x !== id), id], hidden: columns.hidden.filter((x) => x !== id) };
}

// A shown column dragged from one place among the shown columns to another;
// hidden ones keep their places after them.
export function moveColumn(columns: Columns, from: number, to: number): Columns {
  const shown = moveItem(shownColumns(columns), from, to);
  const off = new Set(columns.hidden);
  return { order: [...shown, ...columns.order.filter((id) => off.has(id))], hidden: columns.hidden };
}

// The balance the user last recorded, as the projection counts it: cards
// and lines of credit owe, so they count negative.
export function actualBalance(account: Pick<Account, 'type' | 'current_balance'>): number {
  return openingBalance(account);
}

export function actualNetWorth(accounts: readonly Account[]): number {
  return accounts.reduce((sum, a) => sum + actualBalance(a), 0);
}

export function projectedNetWorth(month: ProjectionMonth): number {
  return Object.values(month.account_balances).reduce<number>((sum, v) => sum + (v ?? 0), 0);
}

// The bill that pays a card: the one the back end marks as its payment bill
// (other bills paying into the card are charges to it, not its payment).
export function payingBill(accountId: number, bills: readonly Bill[]): Bill | undefined {
  return bills.find((b) => isCardPaymentBill(b) && b.pay_to_account_id === accountId);
}

export type Cell = { kind: 'money'; value: number; negative: boolean } | { kind: 'none' };

// A projected month's cell. A pay-in-full card shows the payment its bill
// makes that month (a muted dash when none); every other account its
// closing balance.
export function projectedCell(account: Account, month: ProjectionMonth, bills: readonly Bill[]): Cell {
  const card = account.type === 'credit_card';
  if (isPayInFullCard(account)) {
    const bill = payingBill(account.id, bills);
    const paid = bill ? month.bills_applied[String(bill.id)] ?? 0 : 0;
    return paid > 0 ? { kind: 'money', value: paid, negative: true } : { kind: 'none' };
  }
  const value = month.account_balances[String(account.id)] ?? 0;
  return { kind: 'money', value, negative: card || value < 0 };
}

export function actualCell(account: Account): Cell {
  const value = actualBalance(account);
  return { kind: 'money', value, negative: account.type === 'credit_card' || value < 0 };
}
