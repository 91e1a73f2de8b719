// The budget and the attack order the person sets, with Preview and Apply.
import { memo, useCallback, useSyncExternalStore } from 'react';
import type { Id } from '../../answers';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput } from '../../widgets/form';
import { moveItem } from '../../widgets/SortableList';
import { Spinner } from '../../widgets/Spinner';
import { AttackOrderList } from './AttackOrderItem';
import { blankBudgetNote, readBudget, type PruneCandidate } from './prune';
import type { TypedBudget } from './useAttackSetup';

export interface AttackConfigProps {
  budget: TypedBudget;
  minimum: number | null;
  // The budget as typed is one the planner would not take.
  budgetRefused: boolean;
  shownOrder: readonly PruneCandidate[];
  shownIds: Id[];
  previewing: boolean;
  applying: boolean;
  // A plan is stored.
  applied: boolean;
  // A preview is shown.
  previewed: boolean;
  nothingToApply: boolean;
  onBudget: (budgetText: string) => void;
  onOrder: (order: Id[]) => void;
  onPreview: () => void;
  onApply: () => void;
}

// The field alone is drawn at every key: its text, and the hint or the reason
// the budget is refused, follow the text as typed.
const BudgetField = memo(function BudgetField({ budget, minimum, onBudget }: {
  budget: TypedBudget;
  minimum: number | null;
  onBudget: (budgetText: string) => void;
}) {
  const text = useSyncExternalStore(budget.listen, budget.text);
  const error = readBudget(text, minimum).reason;
  const hint = text.trim() === '' ? blankBudgetNote(minimum) : 'Total you can put toward all cards combined';
  return (
    <div className="prune-budget">
      <Field label="Monthly debt budget" hint={hint} error={error}>
        <MoneyInput value={text} onChange={onBudget} />
      </Field>
    </div>
  );
});

export function AttackConfig(props: AttackConfigProps) {
  const { shownIds, previewing, applying, applied, previewed, nothingToApply } = props;
  const busy = previewing || applying;
  const { onOrder } = props;
  const onMove = useCallback((from: number, to: number) => onOrder(moveItem(shownIds, from, to)), [onOrder, shownIds]);
  return (
    <section className="prune-section prune-panel">
      <h2 className="prune-heading">Configure your attack</h2>
      <BudgetField budget={props.budget} minimum={props.minimum} onBudget={props.onBudget} />
      <p className="prune-hint">
        Drag to reorder which card gets attacked first. The first card receives all freed money until it's paid
        off, then it cascades to the next.
      </p>
      <AttackOrderList cards={props.shownOrder} onMove={onMove} />
      <div className="prune-actions">
        <Button
          variant="secondary"
          onClick={props.onPreview}
          disabled={busy || shownIds.length === 0 || props.budgetRefused}
          icon={previewing ? <Spinner size="sm" /> : undefined}
        >
          Preview
        </Button>
        <Button
          onClick={props.onApply}
          disabled={!previewed || busy || shownIds.length === 0 || nothingToApply}
          title={nothingToApply ? 'This plan is the one applied: change the order or the budget first.' : undefined}
        >
          {applying ? 'Applying…' : applied ? 'Re-apply strategy' : 'Apply strategy'}
        </Button>
      </div>
      {!previewed && <p className="muted prune-hint">Click Preview first to see your payoff timeline.</p>}
      {nothingToApply && <p className="muted prune-hint">This preview is the plan already applied.</p>}
    </section>
  );
}
