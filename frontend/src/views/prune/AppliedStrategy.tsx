// What the page says of a stored plan: the note of its payment changes and
// debt-free month, and the question before it is cleared.
import { formatMonthLong } from '../../format/months';
import { ConfirmDialog } from '../../widgets/overlays';
import type { AppliedNote } from './useStoredPlan';

export function AppliedStrategyNote({ note }: { note: AppliedNote }) {
  return (
    <div className="prune-note">
      <strong>Strategy active.</strong>{' '}
      {note.firstChangeMonth ? (
        <>
          {note.changes === 1 ? '1 payment change takes' : `${note.changes} payment changes take`} effect starting{' '}
          <strong>{formatMonthLong(note.firstChangeMonth)}</strong>. Navigate to that month in Cash Flow to see the
          cascade.{' '}
        </>
      ) : (
        'No future payment changes were needed — all cards are being attacked at full budget.'
      )}
      {note.debtFreeMonth && (
        <>
          {' Projected debt-free: '}
          <strong>{formatMonthLong(note.debtFreeMonth)}</strong>.
        </>
      )}
    </div>
  );
}

// `lines`: what a clear removes from the forecast, one line each.
export function ClearStrategyDialog({ lines, onCancel, onConfirm }: {
  lines: readonly string[]; onCancel: () => void; onConfirm: () => void;
}) {
  return (
    <ConfirmDialog
      message={(
        <>
          <p>Clearing the strategy removes from your forecast:</p>
          <ul className="loss-list">{lines.map((line) => <li key={line}>{line}</li>)}</ul>
          <p>Your own scheduled changes stay. Clear it?</p>
        </>
      )}
      confirmLabel="Clear strategy"
      onCancel={onCancel}
      onConfirm={onConfirm}
    />
  );
}
