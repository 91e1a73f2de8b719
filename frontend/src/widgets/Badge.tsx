// A short word in a coloured pill.
import type { ReactNode } from 'react';

export type BadgeVariant = 'neutral' | 'success' | 'info' | 'warning' | 'danger';

export function Badge({ children, variant = 'neutral' }: { children: ReactNode; variant?: BadgeVariant }) {
  return <span className={`badge badge-${variant}`}>{children}</span>;
}
