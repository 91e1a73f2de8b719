// The side panel and the confirmation dialog: both close (or cancel) on a
// click on their backdrop or on the Escape key.
import { useEffect, type ReactNode } from 'react';
import { Button } from './Button';

function useEscape(action: () => void) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') action();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [action]);
}

export interface SlidePanelProps {
  title: ReactNode;
  onClose: () => void;
  children: ReactNode;
  width?: number;
}

export function SlidePanel({ title, onClose, children, width = 480 }: SlidePanelProps) {
  useEscape(onClose);
  return (
    <div className="overlay">
      <div className="backdrop" data-testid="panel-backdrop" onClick={onClose} />
      <aside className="slide-panel" style={{ width }} role="dialog" aria-label={typeof title === 'string' ? title : undefined}>
        <header className="slide-panel-head">
          <h2 className="slide-panel-title">{title}</h2>
          <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>✕</button>
        </header>
        <div className="slide-panel-body">{children}</div>
      </aside>
    </div>
  );
}

export interface ConfirmDialogProps {
  message: ReactNode;
  onConfirm: () => void;
  onCancel: () => void;
  danger?: boolean;
}

export function ConfirmDialog({ message, onConfirm, onCancel, danger = true }: ConfirmDialogProps) {
  useEscape(onCancel);
  return (
    <div className="overlay overlay-center">
      <div className="backdrop" data-testid="dialog-backdrop" onClick={onCancel} />
      <div className="dialog" role="alertdialog" aria-modal="true">
        <div className="dialog-message">{message}</div>
        <div className="dialog-actions">
          <Button variant="secondary" onClick={onCancel} autoFocus>Cancel</Button>
          <Button variant={danger ? 'danger' : 'primary'} onClick={onConfirm}>Confirm</Button>
        </div>
      </div>
    </div>
  );
}
