// The notification line: a mark for its kind and the message. (The store's
// notification kinds must be among these: the shell hands them over as they are.)
export type ToastKind = 'success' | 'error';

export function Toast({ message, kind }: { message: string; kind: ToastKind }) {
  return (
    <div className={`toast toast-${kind}`} role="status">
      <span className="toast-mark" aria-hidden="true">{kind === 'error' ? '✕' : '✓'}</span>
      <span className="toast-message">{message}</span>
    </div>
  );
}
