// The side panel and the confirmation dialog: both close (or cancel) on a
// click on their backdrop or on the Escape key, while they are the topmost
// layer.
import { useId, type ReactNode } from 'react';
import { Button } from './Button';
import { useLayer } from './layers';

export interface SlidePanelProps {
  title: ReactNode;
  onClose: () => void;
  children: ReactNode;
  width?: number;
}

export function SlidePanel({ title, onClose, children, width = 480 }: SlidePanelProps) {
  const layer = useLayer<HTMLElement>(true, onClose);
  return (
    <div className="overlay">
      <div className="backdrop" data-testid="panel-backdrop" onClick={layer.onBackdropClick} />
      <aside
        ref={layer.ref}
        className="slide-panel"
        style={{ width }}
        role="dialog"
        aria-modal="true"
        aria-label={typeof title === 'string' ? title : undefined}
        tabIndex={-1}
      >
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
  const layer = useLayer<HTMLDivElement>(true, onCancel);
  const messageId = useId();
  return (
    <div className="overlay overlay-center">
      <div className="backdrop" data-testid="dialog-backdrop" onClick={layer.onBackdropClick} />
      <div ref={layer.ref} className="dialog" role="alertdialog" aria-modal="true" aria-labelledby={messageId} tabIndex={-1}>
        <div className="dialog-message" id={messageId}>{message}</div>
        <div className="dialog-actions">
          <Button variant="secondary" onClick={onCancel} autoFocus>Cancel</Button>
          <Button variant={danger ? 'danger' : 'primary'} onClick={onConfirm}>Confirm</Button>
        </div>
      </div>
    </div>
  );
}
