// The budget and the attack order the person sets, with Preview and Apply.
import { memo, useCallback, useContext, useLayoutEffect, useRef, useSyncExternalStore } from 'react';
import type { Id } from '../../answers';
import { Button } from '../../widgets/Button';
import { Field } from '../../widgets/form';
import { FieldsLocked } from '../../widgets/unsaved';
import { moveItem } from '../../widgets/SortableList';
import { Spinner } from '../../widgets/Spinner';
import { AttackOrderList } from './AttackOrderItem';
import { blankBudgetNote, readBudget, type PruneCandidate } from './prune';
import type { TypedBudget } from './useAttackSetup';

export interface AttackConfigProps {
  budget: TypedBudget;
  minimum: number | null;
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

// The text typed is the input's own: a key writes nothing into the page
// (a controlled input has its value written back at every key, which in the
// window cost a style and layout pass of its own). The field is drawn again
// only when the hint or the reason it shows changes, and the text is written
// into the input only when the page itself sets it (the default, a stored
// plan's). The input is given no default value either: React writes a
// changed default into the input's value attribute at every drawing, so a
// key that changed the hint changed the input's attributes too.
const BudgetField = memo(function BudgetField({ budget, minimum, onBudget }: {
  budget: TypedBudget;
  minimum: number | null;
  onBudget: (budgetText: string) => void;
}) {
  const locked = useContext(FieldsLocked);
  const input = useRef<HTMLInputElement>(null);
  const shown = useSyncExternalStore(budget.listen, () => {
    const text = budget.text();
    return `${text.trim() === '' ? 'blank' : 'typed'}:${readBudget(text, minimum).reason ?? ''}`;
  });
  const blank = shown.startsWith('blank:');
  const error = shown.slice(shown.indexOf(':') + 1) || null;
  useLayoutEffect(() => {
    const write = () => {
      if (input.current && input.current.value !== budget.text()) input.current.value = budget.text();
    };
    write();
    return budget.listen(write);
  }, [budget]);
  return (
    <div className="prune-budget">
      <Field label="Monthly debt budget" hint={blank ? blankBudgetNote(minimum) : 'Total you can put toward all cards combined'} error={error}>
        <input
          ref={input}
          className="input mono"
          type="text"
          inputMode="decimal"
          readOnly={locked}
          onChange={(e) => onBudget(e.target.value)}
        />
      </Field>
    </div>
  );
});

// Preview is offered for a budget the field takes: it follows the text as
// typed, drawn again only when the field starts or stops refusing it.
const PreviewButton = memo(function PreviewButton({ budget, minimum, blocked, previewing, onPreview }: {
  budget: TypedBudget;
  minimum: number | null;
  // Busy, or no cards to preview.
  blocked: boolean;
  previewing: boolean;
  onPreview: () => void;
}) {
  const refused = useSyncExternalStore(budget.listen, () => readBudget(budget.text(), minimum).reason !== null);
  return (
    <Button
      variant="secondary"
      onClick={onPreview}
      disabled={blocked || refused}
      icon={previewing ? <Spinner size="sm" /> : undefined}
    >
      Preview
    </Button>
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
        <PreviewButton
          budget={props.budget}
          minimum={props.minimum}
          blocked={busy || shownIds.length === 0}
          previewing={previewing}
          onPreview={props.onPreview}
        />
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
