// The attack order and the budget text the person sets. They are set once
// per showing, when candidates first exist; later changes to the store's
// accounts and bills do not reset them. The default budget fills the field
// once known, and a page that opens on an applied plan shows that plan's
// order and budget instead, unless the person has changed either first.
// A budget the person typed is held as unsaved until it is the one stored,
// so leaving the view or quitting asks first.
import { useEffect, useRef, useState } from 'react';
import { readAmount } from '../../format/inputRules';
import { toCents } from '../../format/money';
import { useUnsavedCheck } from '../../widgets/unsaved';
import { initialSetup, setupFromStored, type AttackSetup, type PlanFigures, type PruneCandidate, type StoredPlan } from './prune';

// Two budget texts that mean the same budget ("250" and "250.00", blank and
// blank); texts that do not read as an amount are compared as typed.
export function sameBudget(a: string, b: string): boolean {
  const x = readAmount(a, { optional: true });
  const y = readAmount(b, { optional: true });
  if (x.reason !== null || y.reason !== null) return a.trim() === b.trim();
  return x.value === null || y.value === null ? x.value === y.value : toCents(x.value) === toCents(y.value);
}

export function useAttackSetup(candidates: readonly PruneCandidate[], figures: PlanFigures | null, stored: StoredPlan | null) {
  const [setup, setSetup] = useState<AttackSetup | null>(null);
  // Set once the user changes the order or the budget, or a stored plan's
  // have been shown: a stored plan arriving later then leaves them be.
  const settled = useRef(false);
  // The budget text the page itself put in the field (empty, the default, a stored plan's).
  const [given, setGiven] = useState('');

  // Set while rendering, so the first drawing with candidates already shows them.
  if (setup === null && candidates.length > 0) setSetup(initialSetup(candidates));

  // The default budget fills the field once known, unless the person or a
  // stored plan has set it.
  useEffect(() => {
    if (settled.current || figures === null || figures.defaultBudget === null || setup === null) return;
    if (setup.budgetText !== '') return;
    setSetup({ ...setup, budgetText: String(figures.defaultBudget) });
    setGiven(String(figures.defaultBudget));
  }, [figures, setup]);

  // The stored plan's order and budget, once both it and the cards are known.
  useEffect(() => {
    if (settled.current || stored === null || setup === null) return;
    settled.current = true;
    const shown = setupFromStored(setup, stored, candidates);
    setSetup(shown);
    setGiven(shown.budgetText);
  }, [stored, setup, candidates]);

  // Once applied, the stored plan's budget is the field's again.
  const storedBudget = stored === null ? null : stored.budget === null ? '' : String(stored.budget);
  const budgetHeld = setup !== null && !sameBudget(setup.budgetText, given)
    && (storedBudget === null || !sameBudget(setup.budgetText, storedBudget));
  useUnsavedCheck(() => budgetHeld);

  // The person's own change of the order or the budget.
  const change = (next: AttackSetup) => {
    settled.current = true;
    setSetup(next);
  };

  return { setup, change };
}
