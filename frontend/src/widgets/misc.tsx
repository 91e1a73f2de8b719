// Small shared pieces: messages, headings, tables, badges and spinners.
import { useState, type ReactNode } from 'react';
import type { NotificationKind } from '../store/appState';

export function Toast({ message, kind }: { message: string; kind: NotificationKind }) {
  return (
    <div className={`toast toast-${kind}`} role="status">
      <span className="toast-mark" aria-hidden="true">{kind === 'error' ? '✕' : '✓'}</span>
      <span className="toast-message">{message}</span>
    </div>
  );
}

export interface EmptyStateProps {
  icon?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
}

export function EmptyState({ icon, title, description, action }: EmptyStateProps) {
  return (
    <div className="empty-state">
      {icon !== undefined && <div className="empty-state-icon" aria-hidden="true">{icon}</div>}
      <div className="empty-state-title">{title}</div>
      {description !== undefined && <div className="empty-state-text">{description}</div>}
      {action !== undefined && <div className="empty-state-action">{action}</div>}
    </div>
  );
}

export function SectionHeader({ title, action }: { title: ReactNode; action?: ReactNode }) {
  return (
    <div className="section-header">
      <h3 className="section-title">{title}</h3>
      {action !== undefined && <div className="section-action">{action}</div>}
    </div>
  );
}

export interface DataColumn<R> {
  key: string;
  label: ReactNode;
  align?: 'left' | 'center' | 'right';
  render?: (row: R) => ReactNode;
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
            <th key={c.key} style={{ textAlign: c.align ?? 'left' }}>{c.label}</th>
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
                <td key={c.key} style={{ textAlign: c.align ?? 'left' }}>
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

export function AdvancedOptions({ children, defaultOpen = false }: { children: ReactNode; defaultOpen?: boolean }) {
  const [open, setOpen] = useState(defaultOpen);
  return (
    <div className="advanced-options">
      <button type="button" className="advanced-options-toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {'Advanced options '}{open ? '▾' : '▸'}
      </button>
      {open && <div className="advanced-options-body">{children}</div>}
    </div>
  );
}

const spinnerSizes = { sm: 14, md: 24, lg: 40 } as const;

export function Spinner({ size = 'md' }: { size?: keyof typeof spinnerSizes }) {
  const px = spinnerSizes[size];
  return <span className={`spinner spinner-${size}`} style={{ width: px, height: px }} role="progressbar" aria-label="Loading" />;
}

export type BadgeVariant = 'neutral' | 'success' | 'info' | 'warning' | 'danger';

export function Badge({ children, variant = 'neutral' }: { children: ReactNode; variant?: BadgeVariant }) {
  return <span className={`badge badge-${variant}`}>{children}</span>;
}
