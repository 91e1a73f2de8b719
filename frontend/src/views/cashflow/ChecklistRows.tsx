// A section's rows: a long one (the bills of a large household) draws only
// those in sight and a margin around them (lists/useRowWindow.ts), and each
// row tells assistive technology its place among all of the section's.
import { useMemo, type ReactNode } from 'react';
import { useRowWindow, windowChildren } from '../../lists/useRowWindow';
import { rowKey, type Row } from './rows';

// A row with a one-line label; a category or an envelope's figures add a line.
const ROW_HEIGHT = 50;

export interface RowPosition {
  index: number;
  count: number;
}

export function ChecklistRows({ rows, render }: { rows: readonly Row[]; render: (row: Row, at: RowPosition) => ReactNode }) {
  const keys = useMemo(() => rows.map(rowKey), [rows]);
  const win = useRowWindow(keys, ROW_HEIGHT);
  const count = rows.length;
  return (
    <ul className="cf-rows" ref={win.listRef} data-windowed={win.windowed ? '' : undefined}>
      {windowChildren(
        win,
        (i) => render(rows[i], { index: i, count }),
        (height, key) => <li key={key} className="cf-row-spacer" aria-hidden="true" data-window-spacer="" style={{ height }} />,
      )}
    </ul>
  );
}
