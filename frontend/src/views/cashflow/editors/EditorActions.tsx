// The foot every Cash Flow editor form ends with (an optional delete on the
// left, its other buttons on the right), and a label as the editors'
// questions quote it.
import type { ReactNode } from 'react';

// The foot of a form: an optional delete on the left, the other buttons on the right.
export function EditorActions({ left, children }: { left?: ReactNode; children: ReactNode }) {
  return (
    <div className="cf-actions">
      <div className="cf-actions-left">{left}</div>
      <div className="cf-actions-right">{children}</div>
    </div>
  );
}

export const quoted = (label: string | null | undefined) => `"${label ?? ''}"`;
