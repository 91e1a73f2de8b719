// The budget and the attack order the person sets, with Preview and Apply.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Id } from '../../answers';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput } from '../../widgets/form';
import { moveItem } from '../../widgets/SortableList';
import { Spinner } from '../../widgets/Spinner';
import { AttackOrderList } from './AttackOrderItem';
import { blankBudgetNote, readBudget, type AttackSetup, type BudgetReading, type PruneCandidate } from './prune';

// How long typing pauses before the rest of the view follows the budget.
export const BUDGET_SETTLE_MS = 250;

// The budget as typed. The field answers each key at once, with its own
// reading of the text (the same reading the view makes of it); the rest of
// the view (the order's figures, Preview, the recommendation's previews)
// follows once typing pauses, or at once when the field is left, so a key
// costs what a plain text field's does.
function BudgetField({ text, minimum, onBudget }: { text: string; minimum: number | null; onBudget: (text: string) => void }) {
  const [typed, setTyped] = useState(text);
  const typedRef = useRef(text);
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ text, onBudget });
  latest.current = { text, onBudget };

  const settle = useCallback(() => {
    if (pending.current === null) return;
    clearTimeout(pending.current);
    pending.current = null;
    if (typedRef.current !== latest.current.text) latest.current.onBudget(typedRef.current);
  }, []);

  // A budget set from elsewhere (the default, a stored plan) is shown, unless
  // typing is under way.
  useEffect(() => {
    if (pending.current !== null) return;
    typedRef.current = text;
    setTyped(text);
  }, [text]);
  useEffect(() => () => {
    if (pending.current !== null) clearTimeout(pending.current);
  }, []);

  const change = (value: string) => {
    typedRef.current = value;
    setTyped(value);
    if (pending.current !== null) clearTimeout(pending.current);
    pending.current = setTimeout(settle, BUDGET_SETTLE_MS);
  };

  const hint = typed.trim() === '' ? blankBudgetNote(minimum) : 'Total you can put toward all cards combined';
  return (
    <div className="prune-budget" onBlur={settle}>
      <Field label="Monthly debt budget" hint={hint} error={readBudget(typed, minimum).reason}>
        <MoneyInput value={typed} onChange={change} />
      </Field>
    </div>
  );
}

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
  return (
    <section className="prune-section prune-panel">
      <h2 className="prune-heading">Configure your attack</h2>
      <BudgetField text={setup.budgetText} minimum={props.minimum} onBudget={props.onBudget} />
      <p className="prune-hint">
        Drag to reorder which card gets attacked first. The first card receives all freed money until it's paid
        off, then it cascades to the next.
      </p>
      <AttackOrderList cards={props.shownOrder} onMove={(from, to) => props.onOrder(moveItem(shownIds, from, to))} />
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
