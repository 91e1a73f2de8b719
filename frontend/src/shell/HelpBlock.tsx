// A view's help, at the top of the view: an open panel or a small button
// that opens it. The global switch is read at every drawing (Settings may
// have changed it); each view's open state is read once and kept per view.
import { useState, type ReactNode } from 'react';
import { readHelpOpen, readHelpShown, writeHelpOpen, type HelpViewKey } from './help';

export function HelpBlock({ viewKey, children }: { viewKey: HelpViewKey; children: ReactNode }) {
  const [open, setOpen] = useState(() => readHelpOpen(viewKey));
  if (!readHelpShown()) return null;
  const flip = () => {
    writeHelpOpen(viewKey, !open);
    setOpen(!open);
  };
  if (!open) {
    return (
      <div className="help-closed">
        <button type="button" className="help-show" title="Show help for this page" onClick={flip}>
          ? How this works
        </button>
      </div>
    );
  }
  return (
    <section className="help-panel">
      <header className="help-head">
        <span className="help-icon" aria-hidden="true">🌱</span>
        <span className="help-label">How this works</span>
        <button type="button" className="icon-button help-dismiss" title="Dismiss help" onClick={flip}>✕</button>
      </header>
      <div className="help-body">{children}</div>
    </section>
  );
}
