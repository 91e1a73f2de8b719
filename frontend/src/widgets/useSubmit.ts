// A form's save: busy while the save runs, a second save asked for meanwhile
// dropped, and the failure in plain words for the form's error line.
import { useCallback, useRef, useState } from 'react';
import { plainError } from '../format/errors';

export interface SubmitActions {
  done?: () => void;
  failed?: (error: unknown) => void;
}

export function useSubmit() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  // After a successful save `done` runs, once the form is no longer busy. A
  // failure leaves the form open and usable again; its message becomes
  // `error`, unless `failed` takes the failure.
  const submit = useCallback(async (save: () => Promise<unknown>, after: SubmitActions = {}) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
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
    }
    if (ok) after.done?.();
  }, []);
  return { busy, error, setError, submit };
}
