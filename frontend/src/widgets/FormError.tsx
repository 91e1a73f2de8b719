// The error line of a form: the message of its last failed save.
export function FormError({ message }: { message: string | null }) {
  if (!message) return null;
  return <div className="form-error" role="alert">{message}</div>;
}
