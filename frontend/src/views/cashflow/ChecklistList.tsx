// The month's sections and their rows. Each row is drawn from its own data
// and the same action functions every time, so a change of one row (a tick,
// a busy spinner) or a month step that leaves a row as it was draws only the
// rows that changed.
import { useMemo } from 'react';
import type { Account, Id, ScheduleEntry } from '../../answers';
import { governingScheduleEntry } from '../../cards/schedule';
import { isAutomaticRow } from './cardPayments';
import type { MonthClass } from './months';
import { rowKey } from './rows';
import type { Section, SectionId } from './sections';
import { ChecklistItem, type RowActions } from './ChecklistItem';
import { ChecklistRows } from './ChecklistRows';
import { ChecklistSection } from './ChecklistSection';

export interface ChecklistListProps {
  sections: readonly Section[];
  monthKey: string;
  cls: MonthClass;
  toggleable: boolean;
  busyRows: ReadonlySet<string>;
  asking: string | null;
  accounts: readonly Account[];
  // The card payment bills, and the bills whose payment the projection computes.
  cardBills: ReadonlySet<Id>;
  computedBills: ReadonlySet<Id>;
  schedules: ReadonlyMap<Id, ScheduleEntry[]>;
  actions: RowActions;
  onAdd: (id: SectionId) => void;
}

export function ChecklistList(props: ChecklistListProps) {
  const { sections, monthKey, cls, schedules } = props;
  // The entry that sets each open bill's amount this month (a ticked one
  // shows what its tick kept, whatever the schedule says now), worked out
  // once per month and schedule rather than once per drawing of a row.
  const entries = useMemo(() => {
    const found = new Map<Id, ScheduleEntry>();
    for (const section of sections)
      for (const row of section.rows) {
        if (row.kind !== 'bill') continue;
        const entry = governingScheduleEntry(schedules.get(row.item.id), monthKey);
        if (entry && !row.item.completed) found.set(row.item.id, entry);
      }
    return found;
  }, [sections, schedules, monthKey]);

  return sections.map((section) => (
    <ChecklistSection key={section.id} section={section} isCurrent={cls === 'current'} onAdd={() => props.onAdd(section.id)}>
      <ChecklistRows
        rows={section.rows}
        render={(row, at) => {
          const key = rowKey(row);
          return (
            <ChecklistItem
              key={key}
              row={row}
              position={at.index + 1}
              setSize={at.count}
              cls={cls}
              toggleable={props.toggleable}
              busy={props.busyRows.has(key)}
              asking={props.asking === key}
              accounts={props.accounts}
              cardPayment={row.kind === 'bill' && isAutomaticRow(row.item, props.cardBills)}
              computedPayment={row.kind === 'bill' && props.computedBills.has(row.item.id)}
              entry={row.kind === 'bill' ? entries.get(row.item.id) ?? null : null}
              {...props.actions}
            />
          );
        }}
      />
    </ChecklistSection>
  ));
}
