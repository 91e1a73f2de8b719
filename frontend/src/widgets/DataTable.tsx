// A table of rows by columns; a column renders its own cell or shows the
// row's field of its key.
import type { ReactNode } from 'react';

export interface DataColumn<R> {
  key: string;
  label: ReactNode;
  align?: 'left' | 'center' | 'right';
  render?: (row: R) => ReactNode;
  // A column of long texts (names): its cells keep to one line, cut with an
  // ellipsis, and show this whole text on hover.
  clip?: (row: R) => string;
}

export interface DataTableProps<R> {
  columns: readonly DataColumn<R>[];
  rows: readonly R[];
  onRowClick?: (row: R) => void;
  emptyMessage?: ReactNode;
}

export function DataTable<R extends object>({ columns, rows, onRowClick, emptyMessage = 'No data' }: DataTableProps<R>) {
  if (rows.length === 0) return <div className="data-table-empty">{emptyMessage}</div>;
  return (
    <table className="data-table">
      <thead>
        <tr>
          {columns.map((c) => (
            <th key={c.key} className={c.clip ? 'cell-clip' : undefined} style={{ textAlign: c.align ?? 'left' }}>{c.label}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {rows.map((row, i) => {
          const id = (row as { id?: unknown }).id;
          return (
            <tr
              key={typeof id === 'number' || typeof id === 'string' ? id : i}
              className={onRowClick ? 'is-clickable' : undefined}
              onClick={onRowClick ? () => onRowClick(row) : undefined}
            >
              {columns.map((c) => (
                <td
                  key={c.key}
                  className={c.clip ? 'cell-clip' : undefined}
                  title={c.clip?.(row)}
                  style={{ textAlign: c.align ?? 'left' }}
                >
                  {c.render ? c.render(row) : cellText((row as Record<string, unknown>)[c.key])}
                </td>
              ))}
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

function cellText(value: unknown): ReactNode {
  if (value === null || value === undefined) return '';
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}
