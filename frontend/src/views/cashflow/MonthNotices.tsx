// What Cash Flow says above the list about the month shown: the status strip
// (settled, under way, forecast) and, for months beyond next month, the lock
// on the tick boxes.
import { Button } from '../../widgets/Button';
import type { MonthClass } from './months';
import type { StatusStrip as Strip } from './statusStrip';

export function StatusStrip({ strip, cls }: { strip: Strip; cls: MonthClass }) {
  return (
    <div className={`cf-strip cf-strip-${cls}`} role="status">
      {strip.icon && <span className="cf-strip-icon" aria-hidden="true">{strip.icon}</span>}
      <span className="cf-strip-text">{strip.text}</span>
      {strip.pending && <span className="cf-strip-pending mono">{strip.pending}</span>}
    </div>
  );
}

export interface LockBarProps {
  monthLong: string;
  unlocked: boolean;
  onUnlocked: (on: boolean) => void;
}

export function LockBar({ monthLong, unlocked, onUnlocked }: LockBarProps) {
  return (
    <div className={`cf-lockbar${unlocked ? ' is-unlocked' : ''}`}>
      {unlocked ? (
        <>
          <span>Completions unlocked for {monthLong} — checkboxes are active.</span>
          <Button size="sm" variant="secondary" onClick={() => onUnlocked(false)}>Lock</Button>
        </>
      ) : (
        <>
          <span>Checkboxes are locked for months beyond next month.</span>
          <Button size="sm" variant="secondary" onClick={() => onUnlocked(true)}>Unlock completions for {monthLong}</Button>
        </>
      )}
    </div>
  );
}
