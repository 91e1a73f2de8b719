// A vertical list the user reorders by dragging a row's handle, with the
// pointer or with the keyboard (focus the handle, Space, arrows, Space).
// The list only reports the move; the owner keeps the order.
import {
  closestCenter, DndContext, KeyboardSensor, PointerSensor, useSensor, useSensors, type DragEndEvent,
} from '@dnd-kit/core';
import {
  SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy,
} from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import type { ReactNode } from 'react';

export type SortableId = string | number;

// The handle a row puts where it wants it; it carries the drag listeners.
export type DragHandle = ReactNode;

export interface SortableListProps<T> {
  items: readonly T[];
  idOf: (item: T) => SortableId;
  // `from` and `to` are positions in `items`.
  onMove: (from: number, to: number) => void;
  renderItem: (item: T, index: number, handle: DragHandle) => ReactNode;
  className?: string;
  itemClassName?: string;
}

function SortableRow({ id, className, children }: {
  id: SortableId;
  className?: string;
  children: (handle: DragHandle) => ReactNode;
}) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({ id });
  const handle = (
    <button
      type="button"
      className="drag-handle"
      aria-label="Drag to reorder"
      title="Drag to reorder"
      ref={setActivatorNodeRef}
      {...attributes}
      {...listeners}
    >
      ⠿
    </button>
  );
  return (
    <li
      ref={setNodeRef}
      className={`sortable-item${isDragging ? ' is-dragging' : ''}${className ? ` ${className}` : ''}`}
      style={{ transform: CSS.Transform.toString(transform), transition }}
    >
      {children(handle)}
    </li>
  );
}

export function SortableList<T>({ items, idOf, onMove, renderItem, className, itemClassName }: SortableListProps<T>) {
  const sensors = useSensors(
    // A few pixels of movement before a drag starts, so a click on the
    // handle or on a check box in the row stays a click.
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const ids = items.map(idOf);

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const from = ids.indexOf(active.id);
    const to = ids.indexOf(over.id);
    if (from >= 0 && to >= 0) onMove(from, to);
  };

  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
      <SortableContext items={ids} strategy={verticalListSortingStrategy}>
        <ul className={`sortable-list${className ? ` ${className}` : ''}`}>
          {items.map((item, index) => (
            <SortableRow key={ids[index]} id={ids[index]} className={itemClassName}>
              {(handle) => renderItem(item, index, handle)}
            </SortableRow>
          ))}
        </ul>
      </SortableContext>
    </DndContext>
  );
}

// `list` with the element at `from` moved to `to`.
export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const next = list.slice();
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item);
  return next;
}
