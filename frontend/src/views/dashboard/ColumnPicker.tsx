// The balance table's column chooser: the shown columns in a drag-sortable
// list (pointer or keyboard) whose check boxes hide them, then the hidden
// accounts, whose check boxes bring them back at the end.
import { useCallback, useRef, useState } from 'react';
import type { Account } from '../../answers';
import { SortableList } from '../../widgets/SortableList';
import { useClickOutside } from '../../widgets/useClickOutside';
import { hideColumn, moveColumn, shownColumns, showColumn, type Columns } from './table';

export interface ColumnPickerProps {
  accounts: readonly Account[];
  columns: Columns;
  onChange: (columns: Columns) => void;
}

export function ColumnPicker({ accounts, columns, onChange }: ColumnPickerProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useClickOutside(root, open, close);

  const byId = new Map(accounts.map((a) => [String(a.id), a]));
  const shown = shownColumns(columns);
  const name = (id: string) => byId.get(id)?.name ?? id;

  return (
    <div className="column-picker" ref={root}>
      <button
        type="button"
        className="icon-button column-picker-gear"
        title="Choose table columns"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        ⚙
      </button>
      {open && (
        <div className="dash-popover column-picker-list">
          <div className="dash-popover-head">Table columns</div>
          <SortableList
            items={shown}
            idOf={(id) => id}
            onMove={(from, to) => onChange(moveColumn(columns, from, to))}
            itemClassName="column-picker-item"
            renderItem={(id, _, handle) => (
              <>
                <label className="dash-popover-check">
                  <input
                    type="checkbox"
                    checked
                    disabled={shown.length <= 1}
                    onChange={() => onChange(hideColumn(columns, id))}
                  />
                  <span>{name(id)}</span>
                </label>
                {handle}
              </>
            )}
          />
          {columns.hidden.length > 0 && <hr className="dash-popover-divider" />}
          {columns.hidden.map((id) => (
            <label key={id} className="dash-popover-check column-picker-hidden">
              <input type="checkbox" checked={false} onChange={() => onChange(showColumn(columns, id))} />
              <span>{name(id)}</span>
            </label>
          ))}
        </div>
      )}
    </div>
  );
}
