// How the checklist's rows are sorted and grouped into the page's sections.
import type { Id, ThisMonth } from '../../answers';
import { compareLabels, readSortState, sortInDirection, type SortState as ListSort } from '../../lists/sortState';
import { isAutomaticRow } from './cardPayments';
import { allRows, shownAmount, type Row } from './rows';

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
