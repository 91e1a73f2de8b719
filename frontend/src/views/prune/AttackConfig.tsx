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
  // The budget text the page itself last put in the field.
  givenBudget: string;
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
// plan's) or the field is drawn anew. The input is given no default value
// either: React writes a changed default into the input's value attribute at
// every drawing, so a key that changed the hint changed the input's
// attributes too.
const BudgetField = memo(function BudgetField({ budget, given, blank, minimum, error, onBudget }: {
  budget: TypedBudget;
  given: string;
  blank: boolean;
  minimum: number | null;
  error: string | null;
  onBudget: (budgetText: string) => void;
}) {
  const locked = useContext(FieldsLocked);
  const input = useRef<HTMLInputElement>(null);
  // The page sets the text only before the person's first key, so the text
  // as typed is then the one it gave.
  useLayoutEffect(() => {
    if (input.current && input.current.value !== budget.text()) input.current.value = budget.text();
  }, [budget, given]);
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

export function AttackConfig(props: AttackConfigProps) {
  const { budget, minimum, shownIds, previewing, applying, applied, previewed, nothingToApply } = props;
  // What a key can change here: whether the field is blank, and the reason it
  // refuses the text (which also holds Preview back). This section is drawn
  // again only when one of them changes, not at every key.
  const reading = useSyncExternalStore(budget.listen, () => {
    const text = budget.text();
    return `${text.trim() === '' ? 'blank' : 'typed'}:${readBudget(text, minimum).reason ?? ''}`;
  });
  const error = reading.slice(reading.indexOf(':') + 1) || null;
  const busy = previewing || applying;
  const { onOrder } = props;
  const onMove = useCallback((from: number, to: number) => onOrder(moveItem(shownIds, from, to)), [onOrder, shownIds]);
  return (
    <section className="prune-section prune-panel">
      <h2 className="prune-heading">Configure your attack</h2>
      <BudgetField
        budget={budget}
        given={props.givenBudget}
        blank={reading.startsWith('blank:')}
        minimum={minimum}
        error={error}
        onBudget={props.onBudget}
      />
      <p className="prune-hint">
        Drag to reorder which card gets attacked first. The first card receives all freed money until it's paid
        off, then it cascades to the next.
      </p>
      <AttackOrderList cards={props.shownOrder} onMove={onMove} />
      <div className="prune-actions">
        <Button
          variant="secondary"
          onClick={props.onPreview}
          disabled={busy || shownIds.length === 0 || error !== null}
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
