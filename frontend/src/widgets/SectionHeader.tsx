// A section's heading, with an action beside it.
import type { ReactNode } from 'react';

export function SectionHeader({ title, action }: { title: ReactNode; action?: ReactNode }) {
  return (
    <div className="section-header">
      <h3 className="section-title">{title}</h3>
      {action !== undefined && <div className="section-action">{action}</div>}
    </div>
  );
}
