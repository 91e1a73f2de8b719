// The four kinds of row Events lists, with each kind's commands and texts.
import { Api } from '../../api';
import type { Milestone, OneTimeExpense, OneTimeIncome, OneTimeTransfer } from '../../answers';

export interface EventRows {
  income: OneTimeIncome;
  expense: OneTimeExpense;
  transfer: OneTimeTransfer;
  milestone: Milestone;
}
export type EventKind = keyof EventRows;
export type EventLists = { [K in EventKind]: EventRows[K][] | null };
// The panel open: a kind's form for a new row (item null) or for one row.
export type EventPanel = { [K in EventKind]: { kind: K; item: EventRows[K] | null } }[EventKind];
// The row a deletion asks about.
export type PendingDeletion = { kind: EventKind; id: number; label: string };

// The commands and texts of each kind.
export const eventKinds = {
  income: {
    list: () => Api.listOneTimeIncome(null),
    create: Api.createOneTimeIncome,
    update: Api.updateOneTimeIncome,
    remove: Api.deleteOneTimeIncome,
    added: 'Income event added', updated: 'Income event updated',
    newTitle: 'New income event', editTitle: 'Edit income event', projects: true,
  },
  expense: {
    list: () => Api.listOneTimeExpenses(null),
    create: Api.createOneTimeExpense,
    update: Api.updateOneTimeExpense,
    remove: Api.deleteOneTimeExpense,
    added: 'Expense added', updated: 'Expense updated',
    newTitle: 'New planned expense', editTitle: 'Edit planned expense', projects: true,
  },
  transfer: {
    list: () => Api.listOneTimeTransfers(null),
    create: Api.createOneTimeTransfer,
    update: Api.updateOneTimeTransfer,
    remove: Api.deleteOneTimeTransfer,
    added: 'Transfer added', updated: 'Transfer updated',
    newTitle: 'New transfer', editTitle: 'Edit transfer', projects: true,
  },
  milestone: {
    list: () => Api.listMilestones(),
    create: Api.createMilestone,
    update: Api.updateMilestone,
    remove: Api.deleteMilestone,
    added: 'Milestone added', updated: 'Milestone updated',
    newTitle: 'New milestone', editTitle: 'Edit milestone', projects: false,
  },
} as const;
