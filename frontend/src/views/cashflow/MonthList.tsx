// The list side of Cash Flow: the spinner while a month loads, what is said
// when the month cannot be shown or holds nothing, and its checklist.
import type { ReactNode } from 'react';
import { Button } from '../../widgets/Button';
import { EmptyState } from '../../widgets/EmptyState';
import { Spinner } from '../../widgets/Spinner';
import type { MonthClass } from './months';

export interface MonthListProps {
  loading: boolean;
  // The month's checklist came (or, while the next loads, the last one did).
  found: boolean;
  empty: boolean;
  monthLong: string;
  cls: MonthClass;
  onToday: () => void;
  // The checklist.
  children: ReactNode;
}

export function MonthList({ loading, found, empty, monthLong, cls, onToday, children }: MonthListProps) {
  const returnToToday = <Button onClick={onToday}>Return to current month</Button>;
  return (
    <div className="cf-list">
      {loading && <div className="cf-loading"><Spinner size="lg" /></div>}
      {!loading && !found ? (
        <EmptyState
          icon="◇"
          title="No data for this period"
          description="This month is outside the projection range."
          action={returnToToday}
        />
      ) : found && (
        // While the next month loads the rows stay, unseen, so that the ones
        // it leaves as they were are not drawn again.
        <div className={`cf-months${loading ? ' is-loading' : ''}`}>
          {!loading && empty && (
            <EmptyState
              icon="◇"
              title={`Nothing scheduled for ${monthLong}`}
              description={
                cls === 'current'
                  ? 'Add income streams, bills, or one-time events to see them here.'
                  : 'No events are scheduled for this month.'
              }
              action={cls === 'current' ? undefined : returnToToday}
            />
          )}
          {children}
        </div>
      )}
    </div>
  );
}
