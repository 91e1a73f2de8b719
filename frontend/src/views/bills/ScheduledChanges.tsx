// A bill's scheduled payment changes: the entries of its amount schedule,
// each removable after a question that names it.
import { useState } from 'react';
import type { Bill, ScheduleEntry } from '../../answers';
import { ProvenanceChip } from '../../cards/ProvenanceChip';
import { formatMoney } from '../../format/money';
import { Button } from '../../widgets/Button';
import { ConfirmDialog } from '../../widgets/overlays';
import { scheduleAmountText, scheduleMonthText } from './billRules';

export interface ScheduledChangesProps {
  bill: Bill;
  entries: readonly ScheduleEntry[];
  onRemove: (entry: ScheduleEntry) => void;
}

// "Starting March 2027: $120.00", the entry as the list shows it.
export const scheduleEntryText = (e: ScheduleEntry) => `${scheduleMonthText(e)}: ${scheduleAmountText(e)}`;

export function ScheduledChanges({ bill, entries, onRemove }: ScheduledChangesProps) {
  const [asking, setAsking] = useState<ScheduleEntry | null>(null);
  return (
    <div className="scheduled-changes">
      <p className="panel-hint">
        These payment amounts override the default of <strong>{formatMoney(bill.default_amount)}</strong> starting on the
        listed month. The projection uses the most recent entry that applies to each month — so an entry keeps governing
        until a later one replaces it. An entry for one month only changes just that month.
      </p>
      {entries.length === 0 ? (
        <p className="muted">No scheduled changes.</p>
      ) : (
        <ul className="schedule-list">
          {entries.map((e) => (
            <li key={e.id} className="schedule-row">
              <span className="schedule-month">{scheduleMonthText(e)}</span>
              <span className={`schedule-amount${e.is_terminator ? ' muted' : ' mono'}`}>{scheduleAmountText(e)}</span>
              <ProvenanceChip source={e.source} />
              {e.label && <span className="schedule-label muted">{e.label}</span>}
              <span className="schedule-remove">
                <Button size="sm" variant="danger" ariaLabel={`Remove ${scheduleEntryText(e)}`} onClick={() => setAsking(e)}>
                  Remove
                </Button>
              </span>
            </li>
          ))}
        </ul>
      )}
      {asking && (
        <ConfirmDialog
          message={`Remove the scheduled change "${scheduleEntryText(asking)}" of "${bill.label}"?`}
          confirmLabel="Remove"
          onCancel={() => setAsking(null)}
          onConfirm={() => {
            setAsking(null);
            onRemove(asking);
          }}
        />
      )}
    </div>
  );
}
