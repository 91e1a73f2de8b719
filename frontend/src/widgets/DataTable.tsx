// A table of rows by columns; a column renders its own cell or shows the
// row's field of its key. A table given `rowHeight` draws only the rows in
// sight when it is long (lists/useRowWindow.ts), and tells assistive
// technology every row's place in the whole table.
import { useMemo, type ReactNode } from 'react';
import { useRowWindow, windowChildren, type RowKey } from '../lists/useRowWindow';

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
  // The estimated height of a row in pixels: a long table is windowed.
  rowHeight?: number;
}

const noKeys: readonly RowKey[] = [];

function rowKeyOf(row: object, i: number): RowKey {
  const id = (row as { id?: unknown }).id;
  return typeof id === 'number' || typeof id === 'string' ? id : i;
}

export function DataTable<R extends object>({ columns, rows, onRowClick, emptyMessage = 'No data', rowHeight }: DataTableProps<R>) {
  const keys = useMemo(() => (rowHeight ? rows.map(rowKeyOf) : noKeys), [rows, rowHeight]);
  const win = useRowWindow(keys, rowHeight ?? 40);
  if (rows.length === 0) return <div className="data-table-empty">{emptyMessage}</div>;
  // Row 1 is the header row.
  const counted = rowHeight !== undefined;
  const drawRow = (i: number) => {
    const row = rows[i];
    return (
      <tr
        key={rowKeyOf(row, i)}
        aria-rowindex={counted ? i + 2 : undefined}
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
  };
  return (
    <table className="data-table" aria-rowcount={counted ? rows.length + 1 : undefined}>
      <thead>
        <tr aria-rowindex={counted ? 1 : undefined}>
          {columns.map((c) => (
            <th key={c.key} className={c.clip ? 'cell-clip' : undefined} style={{ textAlign: c.align ?? 'left' }}>{c.label}</th>
          ))}
        </tr>
      </thead>
      <tbody ref={counted ? win.listRef : undefined}>
        {counted
          ? windowChildren(win, drawRow, (height, key) => <Spacer key={key} height={height} columns={columns.length} />)
          : rows.map((_, i) => drawRow(i))}
      </tbody>
    </table>
  );
}

// Stands in for the rows not drawn, so the table keeps its height.
function Spacer({ height, columns }: { height: number; columns: number }) {
  return (
    <tr className="data-table-spacer" aria-hidden="true" data-window-spacer="">
      <td colSpan={columns} style={{ height }} />
    </tr>
  );
}

function cellText(value: unknown): ReactNode {
  if (value === null || value === undefined) return '';
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}
