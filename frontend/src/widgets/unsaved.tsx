// Typed changes that are not saved yet. Leaving a view, or closing a panel
// with Escape, ✕ or a click beside it, asks first while any are held
// (keep editing / discard), so nothing typed is lost without a word. While a
// save runs, the fields of its panel are read-only, so nothing typed
// meanwhile is taken and then dropped when the panel closes.
import { createContext, useContext, useEffect, useId, useRef } from 'react';

type Check = () => boolean;

// Every mounted holder of typed changes (a panel, a form, a settings page).
const checks = new Set<Check>();

export function hasUnsavedChanges(): boolean {
  for (const check of checks) if (check()) return true;
  return false;
}

// A reload or leaving the page in a browser (Back, another address) would
// drop what is typed: while anything typed is unsaved, the browser asks
// first, as the panels do. Installed once by the shell; answers the
// uninstall.
export function askBeforeUnload(): () => void {
  const ask = (e: BeforeUnloadEvent) => {
    if (!hasUnsavedChanges()) return;
    e.preventDefault();
    e.returnValue = '';
  };
  window.addEventListener('beforeunload', ask);
  return () => window.removeEventListener('beforeunload', ask);
}

// Quitting the desktop window (its menu, Ctrl+Q, its close button) asks the
// page first: `ask` shows the question while anything typed is unsaved, and
// the window then stays open until `quitWindow` is called. Installed once by
// the shell; answers the uninstall. In a browser nothing calls it.
declare global {
  interface Window {
    tilloraAskBeforeQuit?: () => boolean;
    webkit?: { messageHandlers?: Record<string, { postMessage: (message: unknown) => unknown } | undefined> };
  }
}

export function answerQuitRequests(ask: () => void): () => void {
  window.tilloraAskBeforeQuit = () => {
    if (!hasUnsavedChanges()) return false;
    ask();
    return true;
  };
  return () => {
    delete window.tilloraAskBeforeQuit;
  };
}

// Lets the window close once the person has discarded what was typed.
export function quitWindow(): void {
  window.webkit?.messageHandlers?.tilloraQuit?.postMessage(null);
}

// Registers a check of unsaved changes for as long as the caller is mounted.
export function useUnsavedCheck(check: Check) {
  const latest = useRef(check);
  latest.current = check;
  useEffect(() => {
    const c = () => latest.current();
    checks.add(c);
    return () => {
      checks.delete(c);
    };
  }, []);
}

// What an editing scope (a side panel) hears from the forms inside it.
export interface EditScope {
  // A form's own account of its unsaved changes, by the form's id.
  report: (id: string, dirty: boolean) => void;
  // The focus went to an element of the scope (before anything is typed there).
  entered: (target: EventTarget | null) => void;
  // Something was typed or picked in a field of the scope (the field, when known).
  typed: (target?: EventTarget | null) => void;
  // A save of the scope's form ran (busy true) or ended; a save that
  // succeeded clears what was typed before it.
  saving: (busy: boolean, succeeded: boolean) => void;
}

export const EditScopeContext = createContext<EditScope | null>(null);

// Whether the storing actions drawn inside (a submit, or a button marked as
// storing) can be pressed: not while nothing in their panel differs from
// what is stored. A panel that adds a record has nothing stored to compare with.
export const NothingChanged = createContext(false);

// Whether the fields drawn inside are read-only (their save is running).
export const FieldsLocked = createContext(false);

// A form that knows exactly which of its fields differ from what is stored
// says so; it is asked about on leaving the view and on closing its panel.
export function useDirty(dirty: boolean) {
  const scope = useContext(EditScopeContext);
  const id = useId();
  const latest = useRef(dirty);
  latest.current = dirty;
  useUnsavedCheck(() => (scope === null ? latest.current : false));
  useEffect(() => {
    scope?.report(id, dirty);
  }, [scope, id, dirty]);
  useEffect(() => () => scope?.report(id, false), [scope, id]);
}
