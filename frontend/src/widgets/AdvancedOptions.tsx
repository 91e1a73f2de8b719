// A form's less common fields, folded away until asked for.
import { useState, type ReactNode } from 'react';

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
