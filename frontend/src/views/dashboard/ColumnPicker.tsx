// The balance table's column chooser: the shown columns in a drag-sortable
// list (pointer or keyboard) whose check boxes hide them, then the hidden
// accounts, whose check boxes bring them back at the end.
import type { Account } from '../../answers';
import { SortableList } from '../../widgets/SortableList';
import { GearMenu } from './GearMenu';
import { hideColumn, moveColumn, shownColumns, showColumn, type Columns } from './table';

export interface ColumnPickerProps {
  accounts: readonly Account[];
  columns: Columns;
  onChange: (columns: Columns) => void;
}

export function ColumnPicker({ accounts, columns, onChange }: ColumnPickerProps) {
  const byId = new Map(accounts.map((a) => [String(a.id), a]));
  const shown = shownColumns(columns);
  const name = (id: string) => byId.get(id)?.name ?? id;

  return (
    <GearMenu title="Choose table columns" className="column-picker-list">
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
    </GearMenu>
  );
}
