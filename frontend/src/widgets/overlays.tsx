// The side panel and the confirmation dialog: both close (or cancel) on a
// click on their backdrop or on the Escape key, while they are the topmost
// layer, and keep the focus inside until they close. A panel holding typed
// changes asks before it closes that way (its form's own Cancel does not
// ask: it is the way to drop them).
import { useCallback, useEffect, useId, useMemo, useRef, useState, type ReactNode } from 'react';
import { Button } from './Button';
import { useLayer } from './layers';
import { EditScopeContext, FieldsLocked, NothingChanged, useUnsavedCheck, type EditScope } from './unsaved';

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
//
// Beside that, whether any field differs from what it showed before the
// person's first act on it (`changed`): every field of the panel (a picker's
// value included, which it holds in a hidden field) is read just before
// each act begins (a focus, a key, a press) and again once the act is drawn.
// The panel's storing actions go by it, so one that would store what is
// already stored cannot be pressed, and a value changed back counts as none.
function usePanelEdits() {
  const reports = useRef(new Map<string, boolean>());
  const firstValues = useRef(new Map<FieldElement, string>());
  const changedFields = useRef(new Set<FieldElement>());
  const unseen = useRef(false);
  const before = useRef(new Map<FieldElement, string>());
  const body = useRef<HTMLDivElement>(null);
  const [busy, setBusy] = useState(false);
  const [changed, setChanged] = useState(false);
  // Until something is typed or picked, each look takes the fields afresh,
  // so values a form fills in once its stored record arrives count as stored.
  const acted = useRef(false);
  const look = useCallback(() => {
    for (const field of fieldsIn(body.current))
      if (!acted.current || !before.current.has(field)) before.current.set(field, fieldValue(field));
  }, []);
  // Read at once (a typed field already holds its new value) and again once
  // the act is drawn (a picker's hidden field takes its value then).
  // A field seen for the first time here is taken as it is; one seen before
  // keeps what it held (a check box's click comes after it has flipped).
  const recheck = useCallback(() => {
    const compare = () => {
      for (const field of fieldsIn(body.current)) if (!before.current.has(field)) before.current.set(field, fieldValue(field));
      let differs = [...reports.current.values()].some(Boolean);
      for (const [field, value] of before.current) if (fieldValue(field) !== value) differs = true;
      setChanged(differs);
    };
    compare();
    window.setTimeout(compare, 0);
  }, []);
  const scope = useMemo<EditScope>(() => ({
    report: (id, dirty) => {
      reports.current.set(id, dirty);
      recheck();
    },
    entered: (target) => {
      const field = asField(target);
      if (field && !firstValues.current.has(field)) firstValues.current.set(field, fieldValue(field));
    },
    typed: (target) => {
      acted.current = true;
      const field = asField(target);
      if (field && firstValues.current.has(field)) changedFields.current.add(field);
      else unseen.current = true;
      recheck();
    },
    saving: (running, succeeded) => {
      setBusy(running);
      if (!succeeded) return;
      unseen.current = false;
      for (const field of firstValues.current.keys()) firstValues.current.set(field, fieldValue(field));
      for (const field of before.current.keys()) before.current.set(field, fieldValue(field));
      recheck();
    },
  }), [recheck]);
  const dirty = useCallback(() => {
    if (reports.current.size > 0) return [...reports.current.values()].some(Boolean);
    if (unseen.current) return true;
    for (const field of changedFields.current) if (field.isConnected && fieldValue(field) !== firstValues.current.get(field)) return true;
    return false;
  }, []);
  return { scope, dirty, busy, changed, body, look, recheck };
}

type PanelEdits = ReturnType<typeof usePanelEdits>;

// The fields a frame compares: not those of a part marked as applying at
// once (a switch that is kept as it is flipped, with nothing to save).
function fieldsIn(root: HTMLElement | null): FieldElement[] {
  return root
    ? [...root.querySelectorAll<FieldElement>('input, select, textarea')].filter((f) => !f.closest('[data-applies-at-once]'))
    : [];
}

export interface SlidePanelProps {
  title: ReactNode;
  onClose: () => void;
  children: ReactNode;
  width?: number;
  // The panel makes a new record (or records an act, as a balance update
  // does) rather than changing a stored one: its actions need no change.
  adds?: boolean;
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

export function SlidePanel({ title, onClose, children, width = 480, adds = false }: SlidePanelProps) {
  const edits = usePanelEdits();
  const { requestClose, question } = useDiscardQuestion(edits.dirty, onClose);
  const layer = useLayer<HTMLElement>(true, requestClose, { trap: true });
  useUnsavedCheck(edits.dirty);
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
          <button type="button" className="icon-button" aria-label="Close" onClick={requestClose}>✕</button>
        </header>
        <EditFrame edits={edits} adds={adds} className="slide-panel-body">{children}</EditFrame>
      </aside>
      {question}
    </div>
  );
}

// The frame of a set of fields and the actions that store them (a side
// panel's body, the saved part of Settings): it hears what is typed there,
// locks the fields while their save runs, and holds the storing actions
// while nothing differs from what is stored, saying so under the fields.
function EditFrame({ edits, adds, className, children }: {
  edits: PanelEdits; adds: boolean; className: string; children: ReactNode;
}) {
  const { scope, busy, changed, body, look, recheck } = edits;
  const unchanged = !adds && !changed;
  // Only a frame that holds a storing action has anything to say about it.
  const [stores, setStores] = useState(false);
  useEffect(() => {
    setStores(body.current?.querySelector('[data-saves]') != null);
  });
  // What the fields show when the frame opens is what is stored.
  useEffect(look, [look]);
  return (
    <div
      className={className}
      ref={body}
      onFocusCapture={look}
      onKeyDownCapture={look}
      onPointerDownCapture={look}
      onMouseDownCapture={look}
      onFocus={(e) => scope.entered(e.target)}
      onInput={(e) => scope.typed(e.target)}
      onChange={(e) => scope.typed(e.target)}
      onClick={recheck}
      onKeyUp={recheck}
    >
      <EditScopeContext.Provider value={scope}>
        <FieldsLocked.Provider value={busy}>
          <NothingChanged.Provider value={unchanged}>
            {children}
            {unchanged && stores && (
              <p className="panel-unchanged" aria-live="polite">Nothing has changed yet, so there is nothing to save.</p>
            )}
          </NothingChanged.Provider>
        </FieldsLocked.Provider>
      </EditScopeContext.Provider>
    </div>
  );
}

// The saved part of a page (not a panel) in an edit frame: its storing
// actions wait for a change, as a panel's do. What is typed there is asked
// about on leaving by the page's own account of it.
// `stored` counts the saves that stored everything: after each, what the
// fields show is what is stored.
export function SavedFields({ className, stored, children }: { className: string; stored: number; children: ReactNode }) {
  const edits = usePanelEdits();
  const { scope } = edits;
  useEffect(() => scope.saving(false, true), [scope, stored]);
  return <EditFrame edits={edits} adds={false} className={className}>{children}</EditFrame>;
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
