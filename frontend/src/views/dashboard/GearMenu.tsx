// A gear button that opens a small list below it; a press anywhere outside
// closes the list.
import { useState, type ReactNode } from 'react';
import { useOutsideClose } from '../../widgets/useOutsideClose';

export function GearMenu({ title, className, children }: { title: string; className: string; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const root = useOutsideClose<HTMLDivElement>(open, () => setOpen(false));
  return (
    <div className="gear-menu" ref={root}>
      <button type="button" className="icon-button gear-menu-button" title={title} aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        ⚙
      </button>
      {open && <div className={`dash-popover ${className}`}>{children}</div>}
    </div>
  );
}
