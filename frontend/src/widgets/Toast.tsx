// The notification line: a mark for its kind and the message.
import type { NotificationKind } from '../store/appState';

export function Toast({ message, kind }: { message: string; kind: NotificationKind }) {
  return (
    <div className={`toast toast-${kind}`} role="status">
      <span className="toast-mark" aria-hidden="true">{kind === 'error' ? '✕' : '✓'}</span>
      <span className="toast-message">{message}</span>
    </div>
  );
}
