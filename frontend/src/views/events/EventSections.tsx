// Events' four lists, each under its title with its add button: income
// events and planned expenses grouped by year, transfers and milestones in
// one table each.
import type { ReactNode } from 'react';
import type { Account, Sandbox } from '../../answers';
import { HelpBlock } from '../../shell/HelpBlock';
import { Button } from '../../widgets/Button';
import { DataTable } from '../../widgets/DataTable';
import { SectionHeader } from '../../widgets/SectionHeader';
import { milestoneColumns, oneTimeColumns, transferColumns, type RowHandlers } from './eventColumns';
import type { EventKind, EventLists } from './eventKinds';
import { YearGroups } from './YearGroups';

export interface EventSectionsProps {
  lists: EventLists;
  accounts: readonly Account[];
  sandboxes: readonly Sandbox[];
  onAdd: (kind: EventKind) => void;
  rowHandlers: RowHandlers;
}

export function EventSections({ lists, accounts, sandboxes, onAdd, rowHandlers }: EventSectionsProps) {
  const currentYear = new Date().getFullYear();
  const addButton = (kind: EventKind, text: string, variant: 'primary' | 'secondary' = 'secondary') => (
    <Button variant={variant} onClick={() => onAdd(kind)}>{text}</Button>
  );

  return (
    <>
      <ListSection title="Income events" action={addButton('income', '+ Add income event', 'primary')} intro={<EventsHelp />}>
        {lists.income && (
          <YearGroups rows={lists.income} columns={oneTimeColumns('income', rowHandlers)} currentYear={currentYear}
            emptyMessage="No income events yet — add a bonus, gift, or one-time deposit." />
        )}
      </ListSection>

      <ListSection title="Planned expenses" action={addButton('expense', '+ Add expense')}>
        {lists.expense && (
          <YearGroups rows={lists.expense} columns={oneTimeColumns('expense', rowHandlers)} currentYear={currentYear}
            emptyMessage="No planned expenses — add a trip, renovation, or big purchase." />
        )}
      </ListSection>

      <ListSection
        title="Transfers"
        action={addButton('transfer', '+ Add transfer')}
        intro={
          <p className="view-section-line">
            Move money between your own accounts — pay down a credit card from savings, sweep a bonus into investments,
            or rebalance. Transfers don't change your net worth.
          </p>
        }
      >
        {lists.transfer && (
          <DataTable columns={transferColumns(accounts, rowHandlers)} rows={lists.transfer} emptyMessage="No transfers planned." />
        )}
      </ListSection>

      <ListSection
        title="Milestones"
        action={addButton('milestone', '+ Add milestone')}
        intro={
          <p className="view-section-line">
            Life markers that appear on your forecast charts — graduation, retirement, a move, a wedding. They don't
            change any numbers; they give your timeline context.
          </p>
        }
      >
        {lists.milestone && (
          <DataTable columns={milestoneColumns(sandboxes, rowHandlers)} rows={lists.milestone}
            emptyMessage="No milestones yet — add a landmark life event." />
        )}
      </ListSection>
    </>
  );
}

// One of the page's four lists: its title row, what stands under it, and its
// table in a card once loaded.
function ListSection({ title, action, intro, children }: {
  title: string;
  action: ReactNode;
  intro?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section className="view-section">
      <SectionHeader title={title} action={action} />
      {intro}
      {children && <div className="card">{children}</div>}
    </section>
  );
}

function EventsHelp() {
  return (
    <HelpBlock viewKey="events">
      <p><strong>Events</strong> are one-time financial moments — a tax refund, bonus, medical bill, vacation, home repair, or car purchase. They land in your forecast in the month they happen and don't repeat.</p>
      <p>Add <strong>Income events</strong> for money coming in once (a gift, an inheritance, a sale). Add <strong>Planned expenses</strong> for big purchases or irregular costs you can see coming.</p>
      <p>Events flow into your Cash Flow view for that month and affect the account balance projection going forward.</p>
    </HelpBlock>
  );
}
