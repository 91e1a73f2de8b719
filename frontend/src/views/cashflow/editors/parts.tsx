// What the Cash Flow editors share: one busy flag per form around its
// back-end calls, and the delete button that asks first.
import { useCallback, useRef, useState, type ReactNode } from 'react';
import { Button } from '../../../widgets/Button';
import { ConfirmDialog } from '../../../widgets/overlays';

// Runs a form's calls with the form marked busy. On success the form's done
// action runs; a failure leaves the form open and usable again, and hands the
// error to `onError` when the form shows its failures.
export function useSubmit() {
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const run = useCallback(
    async (work: () => Promise<unknown>, done: () => void, onError?: (error: unknown) => void) => {
      if (running.current) return;
      running.current = true;
      setBusy(true);
      let ok = false;
      try {
        await work();
        ok = true;
      } catch (error) {
        onError?.(error);
      } finally {
        running.current = false;
        setBusy(false);
      }
      if (ok) done();
    },
    [],
  );
  return { busy, run };
}

export function DeleteButton({ question, onConfirm, disabled }: { question: string; onConfirm: () => void; disabled?: boolean }) {
  const [asking, setAsking] = useState(false);
  return (
    <>
      <Button variant="danger" onClick={() => setAsking(true)} disabled={disabled}>Delete</Button>
      {asking && (
        <ConfirmDialog
          message={question}
          onCancel={() => setAsking(false)}
          onConfirm={() => {
            setAsking(false);
            onConfirm();
          }}
        />
      )}
    </>
  );
}

// The foot of a form: an optional delete on the left, the other buttons on the right.
export function EditorActions({ left, children }: { left?: ReactNode; children: ReactNode }) {
  return (
    <div className="cf-actions">
      <div className="cf-actions-left">{left}</div>
      <div className="cf-actions-right">{children}</div>
    </div>
  );
}

export const quoted = (label: string | null | undefined) => `"${label ?? ''}"`;
