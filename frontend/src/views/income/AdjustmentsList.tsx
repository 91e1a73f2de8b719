import type { IncomeAdjustment, IncomeFrequency } from '../../answers';
import { formatMonthLong } from '../../format/months';
import { Button } from '../../widgets/Button';
import { Badge } from '../../widgets/Badge';
import { payWords } from './incomeRules';

export interface AdjustmentsListProps {
  adjustments: readonly IncomeAdjustment[];
  // The adjusted stream's frequency, which says what one amount pays.
  frequency: IncomeFrequency;
  onAdd: () => void;
  onDelete: (adjustment: IncomeAdjustment) => void;
}

// The adjustments panel: one row per dated amount change of a stream.
export function AdjustmentsList({ adjustments, frequency, onAdd, onDelete }: AdjustmentsListProps) {
  return (
    <div className="adjustments">
      {adjustments.length === 0 ? (
        <p className="adjustments-empty muted">
          No adjustments yet. Add COLA increases, raises, or any change to this income stream.
        </p>
      ) : (
        <ul className="adjustments-list">
          {adjustments.map((a) => (
            <li key={a.id} className="adjustment-row">
              <div className="adjustment-text">
                <span className="adjustment-label">{a.label || 'Adjustment'}</span>
                <span className="adjustment-change">
                  {formatMonthLong(a.effective_month)}
                  {' → '}
                  <span className="mono">{payWords(a.new_amount, frequency, a.paychecks)}</span>
                </span>
                {a.sandbox_session_id !== null && <Badge variant="warning">Sandbox</Badge>}
              </div>
              <Button variant="danger" size="sm" onClick={() => onDelete(a)}>Delete</Button>
            </li>
          ))}
        </ul>
      )}
      <div className="form-actions">
        <Button onClick={onAdd}>+ Add adjustment</Button>
      </div>
    </div>
  );
}
