// The side panel and the confirmation dialog: both close (or cancel) on a
// click on their backdrop or on the Escape key, while they are the topmost
// layer, and keep the focus inside until they close. A panel holding typed
// changes asks before it closes that way (its form's own Cancel does not
// ask: it is the way to drop them).
import { useCallback, useId, useMemo, useRef, useState, type ReactNode } from 'react';
import { Button } from './Button';
import { useLayer } from './layers';
import { EditScopeContext, FieldsLocked, useUnsavedCheck, type EditScope } from './unsaved';

type FieldElement = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

function asField(target: EventTarget | null | undefined): FieldElement | null {
  return target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement
    ? target
    : null;
}

const fieldValue = (field: FieldElement) =>
  field instanceof HTMLInputElement && (field.type === 'checkbox' || field.type === 'radio') ? String(field.checked) : field.value;

// The typed changes of a panel: its forms' own accounts when they give one,
// else whether a field the person changed differs from what it held when
// they first went to it (since the panel opened or its last save), so a
// text typed and erased back is no change. A change seen on no field (a
// picker of its own, or a field never focused) counts as one.
function usePanelEdits() {
  const reports = useRef(new Map<string, boolean>());
  const firstValues = useRef(new Map<FieldElement, string>());
  const changed = useRef(new Set<FieldElement>());
  const unseen = useRef(false);
  const [busy, setBusy] = useState(false);
  const scope = useMemo<EditScope>(() => ({
    report: (id, dirty) => {
      reports.current.set(id, dirty);
    },
    entered: (target) => {
      const field = asField(target);
      if (field && !firstValues.current.has(field)) firstValues.current.set(field, fieldValue(field));
    },
    typed: (target) => {
      const field = asField(target);
      if (field && firstValues.current.has(field)) changed.current.add(field);
      else unseen.current = true;
    },
    saving: (running, succeeded) => {
      setBusy(running);
      if (!succeeded) return;
      unseen.current = false;
      for (const field of firstValues.current.keys()) firstValues.current.set(field, fieldValue(field));
    },
  }), []);
  const dirty = useCallback(() => {
    if (reports.current.size > 0) return [...reports.current.values()].some(Boolean);
    if (unseen.current) return true;
    for (const field of changed.current) if (field.isConnected && fieldValue(field) !== firstValues.current.get(field)) return true;
    return false;
  }, []);
  return { scope, dirty, busy };
}

export interface SlidePanelProps {
  title: ReactNode;
  onClose: () => void;
  children: ReactNode;
  width?: number;
}

// Closing a layer that holds typed changes asks first (keep editing /
// discard): `requestClose` closes at once when nothing is held, else shows
// `question`, which the layer draws.
export function useDiscardQuestion(dirty: () => boolean, onClose: () => void) {
  const [asking, setAsking] = useState(false);
  const requestClose = () => (dirty() ? setAsking(true) : onClose());
  const question = asking ? (
    <DiscardDialog
      onKeep={() => setAsking(false)}
      onDiscard={() => {
        setAsking(false);
        onClose();
      }}
    />
  ) : null;
  return { requestClose, question };
}

export function SlidePanel({ title, onClose, children, width = 480 }: SlidePanelProps) {
  const { scope, dirty, busy } = usePanelEdits();
  const { requestClose, question } = useDiscardQuestion(dirty, onClose);
  const layer = useLayer<HTMLElement>(true, requestClose, { trap: true });
  useUnsavedCheck(dirty);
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
        onFocus={(e) => scope.entered(e.target)}
        onInput={(e) => scope.typed(e.target)}
        onChange={(e) => scope.typed(e.target)}
      >
        <header className="slide-panel-head">
          <h2 className="slide-panel-title">{title}</h2>
          <button type="button" className="icon-button" aria-label="Close" onClick={requestClose}>✕</button>
        </header>
        <EditScopeContext.Provider value={scope}>
          <FieldsLocked.Provider value={busy}>
            <div className="slide-panel-body">{children}</div>
          </FieldsLocked.Provider>
        </EditScopeContext.Provider>
      </aside>
      {question}
    </div>
  );
}

export interface ConfirmDialogProps {
  message: ReactNode;
  onConfirm: () => void;
  onCancel: () => void;
  danger?: boolean;
  confirmLabel?: string;
  cancelLabel?: string;
}

export function ConfirmDialog({
  message, onConfirm, onCancel, danger = true, confirmLabel = 'Confirm', cancelLabel = 'Cancel',
}: ConfirmDialogProps) {
  const layer = useLayer<HTMLDivElement>(true, onCancel, { trap: true });
  const messageId = useId();
  return (
    <div className="overlay overlay-center">
      <div className="backdrop" data-testid="dialog-backdrop" onClick={layer.onBackdropClick} />
      <div ref={layer.ref} className="dialog" role="alertdialog" aria-modal="true" aria-labelledby={messageId} tabIndex={-1}>
        <div className="dialog-message" id={messageId}>{message}</div>
        <div className="dialog-actions">
          <Button variant="secondary" onClick={onCancel} autoFocus>{cancelLabel}</Button>
          <Button variant={danger ? 'danger' : 'primary'} onClick={onConfirm}>{confirmLabel}</Button>
        </div>
      </div>
    </div>
  );
}

export interface DiscardDialogProps {
  onKeep: () => void;
  onDiscard: () => void;
}

// The question before typed changes go: keeping them is the default (the
// focused button, Escape and a click beside the dialog).
export function DiscardDialog({ onKeep, onDiscard }: DiscardDialogProps) {
  return (
    <ConfirmDialog
      message="You have changes that are not saved. Discard them?"
      cancelLabel="Keep editing"
      confirmLabel="Discard changes"
      onCancel={onKeep}
      onConfirm={onDiscard}
    />
  );
}
