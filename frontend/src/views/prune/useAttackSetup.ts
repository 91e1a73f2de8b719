// The attack order and the budget text the person sets. They are set once
// per showing, when candidates first exist; later changes to the store's
// accounts and bills do not reset them. The default budget fills the field
// once known, and a page that opens on an applied plan shows that plan's
// order and budget instead, unless the person has changed either first.
// A budget the person typed is held as unsaved until it is the one stored,
// so leaving the view or quitting asks first.
//
// The budget as typed lives in a small store of its own rather than in the
// view's state because a key then draws nothing but what it changes on
// screen: held in the view's state, every key drew the whole view again (its
// cards, order, recommendation and timeline), which PruneView.test.tsx's
// "writes into the page only what it changes on screen, and never draws the
// view again" counts. Two listen: the section around the field (its hint or
// reason, and Preview with it) and the recommendation after a pause.
// `setup.budgetText` is the text the page last put in the field itself.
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

export interface TypedBudget {
  text: () => string;
  set: (text: string) => void;
  // Hears every change of the text; answers the way to stop.
  listen: (listener: () => void) => () => void;
}

export function typedBudget(initial = ''): TypedBudget {
  let text = initial;
  const listeners = new Set<() => void>();
  return {
    text: () => text,
    set: (next) => {
      if (next === text) return;
      text = next;
      for (const listener of [...listeners]) listener();
    },
    listen: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function useAttackSetup(candidates: readonly PruneCandidate[], figures: PlanFigures | null, stored: StoredPlan | null) {
  const [setup, setSetup] = useState<AttackSetup | null>(null);
  // Set once the user changes the order or the budget, or a stored plan's
  // have been shown: a stored plan arriving later then leaves them be.
  const settled = useRef(false);
  // The budget text the page itself put in the field (empty, the default, a stored plan's).
  const [given, setGiven] = useState('');
  const [budget] = useState(() => typedBudget());
  // The page's own setting of the field, the text as typed with it.
  const show = (next: AttackSetup) => {
    setSetup(next);
    budget.set(next.budgetText);
  };

  // Set while rendering, so the first drawing with candidates already shows them.
  if (setup === null && candidates.length > 0) setSetup(initialSetup(candidates));

  // The default budget fills the field once known, unless the person or a
  // stored plan has set it.
  useEffect(() => {
    if (settled.current || figures === null || figures.defaultBudget === null || setup === null) return;
    if (setup.budgetText !== '') return;
    show({ ...setup, budgetText: String(figures.defaultBudget) });
    setGiven(String(figures.defaultBudget));
  }, [figures, setup]);

  // The stored plan's order and budget, once both it and the cards are known.
  useEffect(() => {
    if (settled.current || stored === null || setup === null) return;
    settled.current = true;
    const shown = setupFromStored(setup, stored, candidates);
    show(shown);
    setGiven(shown.budgetText);
  }, [stored, setup, candidates]);

  // Once applied, the stored plan's budget is the field's again.
  const storedBudget = stored === null ? null : stored.budget === null ? '' : String(stored.budget);
  // Asked of the text as typed this moment, which the view's state does not follow key by key.
  useUnsavedCheck(() => {
    const typed = budget.text();
    return setup !== null && !sameBudget(typed, given) && (storedBudget === null || !sameBudget(typed, storedBudget));
  });

  // The person's own change of the order, or of the budget.
  const change = (next: AttackSetup) => {
    settled.current = true;
    setSetup(next);
  };
  const type = (text: string) => {
    settled.current = true;
    budget.set(text);
  };

  return { setup, budget, change, type };
}
