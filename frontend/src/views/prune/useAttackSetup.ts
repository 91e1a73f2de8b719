// The attack order and the budget text the person sets. They are set once
// per showing, when candidates first exist; later changes to the store's
// accounts and bills do not reset them. The default budget fills the field
// once known, and a page that opens on an applied plan shows that plan's
// order and budget instead, unless the person has changed either first.
import { useEffect, useRef, useState } from 'react';
import { initialSetup, setupFromStored, type AttackSetup, type PlanFigures, type PruneCandidate, type StoredPlan } from './prune';

export function useAttackSetup(candidates: readonly PruneCandidate[], figures: PlanFigures | null, stored: StoredPlan | null) {
  const [setup, setSetup] = useState<AttackSetup | null>(null);
  // Set once the user changes the order or the budget, or a stored plan's
  // have been shown: a stored plan arriving later then leaves them be.
  const settled = useRef(false);

  // Set while rendering, so the first drawing with candidates already shows them.
  if (setup === null && candidates.length > 0) setSetup(initialSetup(candidates));

  // The default budget fills the field once known, unless the person or a
  // stored plan has set it.
  useEffect(() => {
    if (settled.current || figures === null || figures.defaultBudget === null || setup === null) return;
    if (setup.budgetText === '') setSetup({ ...setup, budgetText: String(figures.defaultBudget) });
  }, [figures, setup]);

  // The stored plan's order and budget, once both it and the cards are known.
  useEffect(() => {
    if (settled.current || stored === null || setup === null) return;
    settled.current = true;
    setSetup(setupFromStored(setup, stored, candidates));
  }, [stored, setup, candidates]);

  // The person's own change of the order or the budget.
  const change = (next: AttackSetup) => {
    settled.current = true;
    setSetup(next);
  };

  return { setup, change };
}
