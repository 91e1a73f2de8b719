// The budget and the attack order the person sets, with Preview and Apply.
import { useCallback } from 'react';
import type { Id } from '../../answers';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput } from '../../widgets/form';
import { moveItem } from '../../widgets/SortableList';
import { Spinner } from '../../widgets/Spinner';
import { AttackOrderList } from './AttackOrderItem';
import { blankBudgetNote, type AttackSetup, type BudgetReading, type PruneCandidate } from './prune';

export interface AttackConfigProps {
  setup: AttackSetup;
  minimum: number | null;
  budgetRead: BudgetReading | null;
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

export function AttackConfig(props: AttackConfigProps) {
  const { setup, shownIds, previewing, applying, applied, previewed, nothingToApply } = props;
  const busy = previewing || applying;
  const budgetError = props.budgetRead?.reason ?? null;
  const budgetHint = setup.budgetText.trim() === '' ? blankBudgetNote(props.minimum) : 'Total you can put toward all cards combined';
  const { onOrder } = props;
  const onMove = useCallback((from: number, to: number) => onOrder(moveItem(shownIds, from, to)), [onOrder, shownIds]);
  return (
    <section className="prune-section prune-panel">
      <h2 className="prune-heading">Configure your attack</h2>
      <div className="prune-budget">
        <Field label="Monthly debt budget" hint={budgetHint} error={budgetError}>
          <MoneyInput value={setup.budgetText} onChange={props.onBudget} />
        </Field>
      </div>
      <p className="prune-hint">
        Drag to reorder which card gets attacked first. The first card receives all freed money until it's paid
        off, then it cascades to the next.
      </p>
      <AttackOrderList cards={props.shownOrder} onMove={onMove} />
      <div className="prune-actions">
        <Button
          variant="secondary"
          onClick={props.onPreview}
          disabled={busy || shownIds.length === 0 || budgetError !== null}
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
