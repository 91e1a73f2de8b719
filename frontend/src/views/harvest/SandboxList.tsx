// The sandboxes: the sidebar list with its new-sandbox form, and the
// selected sandbox's title bar with rename, duplicate and delete.
import { useRef, useState, type FormEvent } from 'react';
import type { Id, Sandbox } from '../../answers';
import { Button } from '../../widgets/Button';
import { useSubmit } from '../../widgets/useSubmit';
import { readableOn } from '../../chart/colors';
import { useDocumentTheme } from '../../chart/useDocumentTheme';
import { plainError } from '../../format/errors';
import { isBlankText, readLabel } from '../../format/inputRules';
import { useDirty } from '../../widgets/unsaved';
import { sandboxColor, titleColor } from './harvest';

// A one-field form: a name, a submit button disabled while the trimmed name
// is blank, and "Cancel". A refused save keeps what was typed and says why.
function NameForm({ label, initial, placeholder, submitLabel, onSubmit, onCancel }: {
  label?: string;
  initial: string;
  placeholder?: string;
  submitLabel: string;
  onSubmit: (name: string) => Promise<void>;
  onCancel?: () => void;
}) {
  const [name, setName] = useState(initial);
  const { busy, error, submit } = useSubmit();
  useDirty(name !== initial);
  const trimmed = name.trim();
  const blank = isBlankText(trimmed);
  const send = (e: FormEvent) => {
    e.preventDefault();
    if (!blank) void submit(() => onSubmit(trimmed));
  };
  return (
    <form className="harvest-name-form" onSubmit={send}>
      {label !== undefined && <label className="harvest-name-label" htmlFor="harvest-name-input">{label}</label>}
      <input
        id={label !== undefined ? 'harvest-name-input' : undefined}
        className="input"
        value={name}
        placeholder={placeholder}
        autoFocus
        aria-label={label === undefined ? 'Scenario name' : undefined}
        onChange={(e) => setName(e.target.value)}
      />
      <div className="harvest-name-actions">
        <Button submit size="sm" disabled={busy || blank}>{submitLabel}</Button>
        {onCancel && <Button variant="ghost" size="sm" onClick={onCancel}>Cancel</Button>}
      </div>
      {error && <div className="form-error" role="alert">{error}</div>}
    </form>
  );
}

export interface SandboxSidebarProps {
  sandboxes: readonly Sandbox[];
  selectedId: Id | null;
  onSelect: (id: Id) => void;
  onDuplicate: (id: Id) => void;
  // Resolves once the sandbox is made; rejects when it was refused.
  onCreate: (label: string) => Promise<void>;
}

export function SandboxSidebar({ sandboxes, selectedId, onSelect, onDuplicate, onCreate }: SandboxSidebarProps) {
  const [adding, setAdding] = useState(false);
  // A refusal reaches the form, which stays as typed and says why.
  const create = async (label: string) => {
    await onCreate(label);
    setAdding(false);
  };
  return (
    <aside className="harvest-sidebar">
      <header className="harvest-sidebar-head">
        <h3 className="harvest-sidebar-title">Scenarios</h3>
        <Button variant="ghost" size="sm" onClick={() => setAdding((a) => !a)}>{adding ? 'Cancel' : '+ New'}</Button>
      </header>
      {adding && <NameForm initial="" placeholder="e.g. Retire 2030" submitLabel="Create" onSubmit={create} />}
      {sandboxes.length === 0 && <p className="harvest-muted">No scenarios yet.</p>}
      <ul className="harvest-sandbox-list">
        {sandboxes.map((s, position) => (
          <li key={s.id} className={`harvest-sandbox${s.id === selectedId ? ' is-selected' : ''}`}>
            <button
              type="button"
              className="harvest-sandbox-pick"
              aria-current={s.id === selectedId ? 'true' : undefined}
              onClick={() => onSelect(s.id)}
            >
              <span className="harvest-dot" style={{ background: sandboxColor(s, position) }} aria-hidden="true" />
              <span className="harvest-sandbox-label" title={s.label}>{s.label}</span>
            </button>
            <button type="button" className="icon-button harvest-sandbox-copy" title="Duplicate" onClick={() => onDuplicate(s.id)}>
              ⧉
            </button>
          </li>
        ))}
      </ul>
    </aside>
  );
}

// The rename field. Submitting and leaving the field both save, and a click
// on "Save" does both (the field loses focus first), so one editing session
// saves at most once; a refused save lets the user try again.
export function RenameField({ initial, onRename, onCancel }: {
  initial: string;
  onRename: (label: string) => Promise<void>;
  onCancel: () => void;
}) {
  const [text, setText] = useState(initial);
  const [error, setError] = useState<string | null>(null);
  // Sent names are not unsaved: a click on a sidebar entry blurs the
  // field (which saves) before it leaves the view.
  const [sent, setSent] = useState<string | null>(null);
  useDirty(text.trim() !== initial.trim() && text.trim() !== sent);
  const saving = useRef(false);
  // A blank name is refused in words; the field stays open to correct it.
  const commit = () => {
    const label = text.trim();
    if (saving.current) return;
    const reason = readLabel(label, 'scenario name').reason;
    if (reason !== null) {
      setError(reason);
      return;
    }
    saving.current = true;
    setSent(label);
    setError(null);
    onRename(label).catch((e: unknown) => {
      saving.current = false;
      setSent(null);
      setError(plainError(e));
    });
  };
  return (
    <form
      className="harvest-rename"
      onSubmit={(e) => {
        e.preventDefault();
        commit();
      }}
    >
      <input
        className="input harvest-rename-input"
        aria-label="Scenario name"
        value={text}
        autoFocus
        aria-invalid={error !== null}
        onChange={(e) => {
          setText(e.target.value);
          setError(null);
        }}
        onBlur={commit}
      />
      <Button submit size="sm">Save</Button>
      {/* Keeps the focus in the field, so cancelling never saves on the way out. */}
      <button type="button" className="btn btn-ghost btn-sm" onMouseDown={(e) => e.preventDefault()} onClick={onCancel}>
        Cancel
      </button>
      {error && <div className="form-error" role="alert">{error}</div>}
    </form>
  );
}

export interface SandboxTitleBarProps {
  sandbox: Sandbox;
  onRename: (label: string) => Promise<void>;
  onDuplicate: (label: string) => Promise<void>;
  onDelete: () => void;
  duplicating: boolean;
  setDuplicating: (open: boolean) => void;
}

export function SandboxTitleBar({ sandbox, onRename, onDuplicate, onDelete, duplicating, setDuplicating }: SandboxTitleBarProps) {
  const theme = useDocumentTheme();
  const [renaming, setRenaming] = useState(false);
  const rename = async (label: string) => {
    await onRename(label);
    setRenaming(false);
  };
  const duplicate = async (label: string) => {
    await onDuplicate(label);
    setDuplicating(false);
  };
  return (
    <div className="harvest-titlebar-wrap">
      <div className="harvest-titlebar">
        {renaming ? (
          <RenameField initial={sandbox.label} onRename={rename} onCancel={() => setRenaming(false)} />
        ) : (
          <>
            <h2 className="harvest-sandbox-name" title={sandbox.label} style={{ color: readableOn(titleColor(sandbox), theme) }}>{sandbox.label}</h2>
            <button type="button" className="icon-button" title="Rename scenario" onClick={() => setRenaming(true)}>✎</button>
          </>
        )}
        <span className="harvest-titlebar-actions">
          <Button variant="secondary" size="sm" onClick={() => setDuplicating(true)}>Duplicate</Button>
          <Button variant="danger" size="sm" onClick={onDelete}>Delete</Button>
        </span>
      </div>
      {duplicating && (
        <NameForm
          key={sandbox.id}
          label="New name:"
          initial={`${sandbox.label} (copy)`}
          submitLabel="Create copy"
          onSubmit={duplicate}
          onCancel={() => setDuplicating(false)}
        />
      )}
    </div>
  );
}
