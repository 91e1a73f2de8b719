// Rows grouped by year, each year a header that opens or closes it, with one
// button above that closes every year or, when all are closed, opens them.
// The closed years live here, so they reset whenever the view is shown.
import { useState } from 'react';
import { Button } from '../../widgets/Button';
import { DataTable, type DataColumn } from '../../widgets/DataTable';
import { eventCount, groupByYear, type Dated } from './eventsRules';

export interface YearGroupsProps<T extends Dated & { id: number }> {
  rows: readonly T[];
  columns: readonly DataColumn<T>[];
  currentYear: number;
  emptyMessage: string;
}

export function YearGroups<T extends Dated & { id: number }>({ rows, columns, currentYear, emptyMessage }: YearGroupsProps<T>) {
  const [closed, setClosed] = useState<ReadonlySet<string>>(new Set());
  if (rows.length === 0) return <div className="data-table-empty">{emptyMessage}</div>;

  const groups = groupByYear(rows, currentYear);
  const allClosed = groups.every((g) => closed.has(g.year));
  const flip = (year: string) =>
    setClosed((c) => {
      const next = new Set(c);
      if (!next.delete(year)) next.add(year);
      return next;
    });

  return (
    <div className="year-groups">
      <div className="year-groups-all">
        <Button
          variant="ghost"
          size="sm"
          onClick={() => setClosed(allClosed ? new Set() : new Set(groups.map((g) => g.year)))}
        >
          {allClosed ? 'Expand all' : 'Collapse all'}
        </Button>
      </div>
      {groups.map((g) => {
        const open = !closed.has(g.year);
        return (
          <section key={g.year} className="year-group">
            <button type="button" className="year-group-head" aria-expanded={open} onClick={() => flip(g.year)}>
              <span className="year-group-chevron" aria-hidden="true">{open ? '▼' : '▶'}</span>
              <span className="year-group-year">{g.year}</span>
              <span className="year-group-count">{eventCount(g.rows.length)}</span>
            </button>
            {open && <DataTable columns={columns} rows={g.rows} />}
          </section>
        );
      })}
    </div>
  );
}
