// The foot of a side-panel form: the error line of its last failed save, then
// "Cancel" and the submit button, which reads "Saving…" while busy.
import { Button } from './Button';

export interface FormFooterProps {
  error: string | null;
  busy: boolean;
  saveLabel: string;
  onCancel: () => void;
  // A submit that cannot go yet (a required choice not made).
  disabled?: boolean;
}

export function FormFooter({ error, busy, saveLabel, onCancel, disabled }: FormFooterProps) {
  return (
    <>
      {error && <div className="form-error" role="alert">{error}</div>}
      <div className="form-actions">
        <Button variant="secondary" onClick={onCancel}>Cancel</Button>
        <Button submit disabled={busy || disabled}>{busy ? 'Saving…' : saveLabel}</Button>
      </div>
    </>
  );
}
