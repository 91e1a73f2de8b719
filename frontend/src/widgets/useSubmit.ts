// A form's save: busy while the save runs, a second save asked for meanwhile
// dropped, and the failure in plain words for the form's error line.
import { useCallback, useContext, useRef, useState } from 'react';
import { plainError } from '../format/errors';
import { EditScopeContext } from './unsaved';

export interface SubmitActions {
  done?: () => void;
  failed?: (error: unknown) => void;
}

export function useSubmit() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  // The enclosing panel locks its fields while the save runs, and forgets
  // what was typed once it is stored.
  const scope = useContext(EditScopeContext);
  // After a successful save `done` runs, once the form is no longer busy. A
  // failure leaves the form open and usable again; its message becomes
  // `error`, unless `failed` takes the failure.
  const submit = useCallback(async (save: () => Promise<unknown>, after: SubmitActions = {}) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    scope?.saving(true, false);
    setError(null);
    let ok = false;
    try {
      await save();
      ok = true;
    } catch (e) {
      if (after.failed) after.failed(e);
      else setError(plainError(e));
    } finally {
      running.current = false;
      setBusy(false);
      scope?.saving(false, ok);
    }
    if (ok) after.done?.();
  }, [scope]);
  return { busy, error, setError, submit };
}
