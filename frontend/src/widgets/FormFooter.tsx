// The foot of a side-panel form: the error line of its last failed save, then
// "Cancel" and the submit button, which reads "Saving…" while busy.
import { Button } from './Button';

export interface FormFooterProps {
  error: string | null;
  busy: boolean;
  saveLabel: string;
  onCancel: () => void;
}

export function FormFooter({ error, busy, saveLabel, onCancel }: FormFooterProps) {
  return (
    <>
      {error && <div className="form-error" role="alert">{error}</div>}
      <div className="form-actions">
        <Button variant="secondary" onClick={onCancel}>Cancel</Button>
        <Button submit disabled={busy}>{busy ? 'Saving…' : saveLabel}</Button>
      </div>
    </>
  );
}
