// A table of rows by columns; a column renders its own cell or shows the
// row's field of its key. A table given `rowHeight` draws only the rows in
// sight when it is long (lists/useRowWindow.ts), and tells assistive
// technology every row's place in the whole table.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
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
  const widths = useFrozenColumns(win.windowed, columns.map((c) => c.key).join('\n'));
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
    <table
      className="data-table"
      aria-rowcount={counted ? rows.length + 1 : undefined}
      style={widths.fixed ? { tableLayout: 'fixed' } : undefined}
    >
      <thead>
        <tr ref={widths.headRef} aria-rowindex={counted ? 1 : undefined}>
          {columns.map((c, k) => (
            <th
              key={c.key}
              className={c.clip ? 'cell-clip' : undefined}
              style={{ textAlign: c.align ?? 'left', width: widths.fixed?.[k] }}
            >
              {c.label}
            </th>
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

// A windowed table's columns keep the widths of its first drawing (and of
// the first after the window's size changes): in a table laid out by its
// content the columns follow the rows drawn, so a row would be one height
// drawn beside some rows and another beside others, and the window, which
// measures each row once, would never settle or reach the last row.
function useFrozenColumns(windowed: boolean, columns: string) {
  const headRef = useRef<HTMLTableRowElement>(null);
  const [frozen, setFrozen] = useState<{ columns: string; widths: number[] } | null>(null);
  const fixed = windowed && frozen?.columns === columns ? frozen.widths : null;
  useLayoutEffect(() => {
    const head = headRef.current;
    if (!windowed || fixed || !head) return;
    const widths = [...head.children].map((th) => th.getBoundingClientRect().width);
    if (widths.length > 0 && widths.every((w) => w > 0)) setFrozen({ columns, widths });
  });
  useEffect(() => {
    if (!windowed) return;
    const thaw = () => setFrozen(null);
    window.addEventListener('resize', thaw);
    return () => window.removeEventListener('resize', thaw);
  }, [windowed]);
  return { headRef, fixed };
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
