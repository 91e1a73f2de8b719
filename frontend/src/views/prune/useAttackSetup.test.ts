// @vitest-environment jsdom
// Who sets the order and the budget shown, whatever order their sources
// arrive in: the default budget fills an untouched empty field, a stored plan
// replaces the defaults once, and nothing arriving later overrides what the
// person has changed.
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { makeAccount } from '../../testing/rows';
import type { AttackSetup, PlanFigures, PruneCandidate, StoredPlan } from './prune';
import { hasUnsavedChanges } from '../../widgets/unsaved';
import { useAttackSetup } from './useAttackSetup';

afterEach(cleanup);

function card(id: number, balance: number): PruneCandidate {
  return {
    ...makeAccount({ id, name: `Card ${id}`, type: 'credit_card', cc_payment_type: 'minimum', current_balance: balance }),
    minPayment: 25,
  };
}

// Snowball order: 2 (smallest balance), 3, 1.
const cards = [card(1, 900), card(2, 100), card(3, 500)];
const figures: PlanFigures = { minimums: new Map([[1, 25], [2, 25], [3, 25]]), defaultBudget: 75 };
const storedPlan: StoredPlan = { order: [1, 3], budget: 400, entries: '' };

type Step =
  | { arrive: 'cards' | 'figures' | 'stored' }
  | { person: Partial<AttackSetup> }
  // A plan applied in this showing, with this budget, is now the stored one.
  | { applied: number | null };

function run(steps: Step[], stored: StoredPlan = storedPlan): AttackSetup | null {
  let props = { candidates: [] as PruneCandidate[], figures: null as PlanFigures | null, stored: null as StoredPlan | null };
  // A setup that keeps setting itself would render without end: a bound ends the test instead.
  let renders = 0;
  const hook = renderHook((p: typeof props) => {
    if (++renders > 100) throw new Error('the setup keeps changing');
    return useAttackSetup(p.candidates, p.figures, p.stored);
  }, { initialProps: props });
  for (const step of steps) {
    if ('person' in step) {
      const { setup, change, type } = hook.result.current;
      const { order, budgetText } = step.person;
      act(() => {
        if (order !== undefined) change({ ...setup!, order });
        if (budgetText !== undefined) type(budgetText);
      });
      continue;
    }
    if ('applied' in step) {
      props = { ...props, stored: { ...stored, budget: step.applied } };
      hook.rerender(props);
      continue;
    }
    if (step.arrive === 'cards') props = { ...props, candidates: cards };
    if (step.arrive === 'figures') props = { ...props, figures };
    if (step.arrive === 'stored') props = { ...props, stored };
    hook.rerender(props);
  }
  // What the view shows: the order set and the budget as the field holds it.
  const { setup, budget } = hook.result.current;
  return setup && { order: setup.order, budgetText: budget.text() };
}

const cardsArrive: Step = { arrive: 'cards' };
const figuresArrive: Step = { arrive: 'figures' };
const storedArrives: Step = { arrive: 'stored' };

describe('useAttackSetup', () => {
  it('is unset until there are cards, then the smallest balance first with an empty budget', () => {
    expect(run([])).toBeNull();
    expect(run([figuresArrive])).toBeNull();
    expect(run([cardsArrive])).toEqual({ order: [2, 3, 1], budgetText: '' });
  });

  it.each<[string, Step[], AttackSetup]>([
    ['the default budget fills the empty field', [cardsArrive, figuresArrive], { order: [2, 3, 1], budgetText: '75' }],
    ['a stored plan replaces the default order and budget', [cardsArrive, figuresArrive, storedArrives],
      { order: [1, 3, 2], budgetText: '400' }],
    ['a stored plan arriving before the figures keeps its budget', [cardsArrive, storedArrives, figuresArrive],
      { order: [1, 3, 2], budgetText: '400' }],
    ['a stored plan known before the cards is shown once they come', [storedArrives, cardsArrive, figuresArrive],
      { order: [1, 3, 2], budgetText: '400' }],
    ['a field the person emptied stays empty when the figures come', [cardsArrive, { person: { budgetText: '' } }, figuresArrive],
      { order: [2, 3, 1], budgetText: '' }],
    ['the person\'s budget stays when a stored plan comes later', [cardsArrive, figuresArrive, { person: { budgetText: '250' } }, storedArrives],
      { order: [2, 3, 1], budgetText: '250' }],
    ['the person\'s order stays when a stored plan comes later', [cardsArrive, { person: { order: [3, 1, 2] } }, storedArrives, figuresArrive],
      { order: [3, 1, 2], budgetText: '' }],
    ['the person can change what a stored plan set', [cardsArrive, figuresArrive, storedArrives, { person: { budgetText: '' } }],
      { order: [1, 3, 2], budgetText: '' }],
  ])('%s', (_, steps, shown) => {
    expect(run(steps)).toEqual(shown);
  });

  it('a stored plan without a budget keeps the budget shown', () => {
    expect(run([cardsArrive, figuresArrive, storedArrives], { ...storedPlan, budget: null })).toEqual({ order: [1, 3, 2], budgetText: '75' });
  });

  // Leaving the view and quitting ask while it is held.
  it.each<[string, Step[], boolean]>([
    ['the default budget, untouched', [cardsArrive, figuresArrive], false],
    ['a budget typed over the default', [cardsArrive, figuresArrive, { person: { budgetText: '250' } }], true],
    ['the default typed again in another form', [cardsArrive, figuresArrive, { person: { budgetText: '75.00' } }], false],
    ['the default emptied', [cardsArrive, figuresArrive, { person: { budgetText: '' } }], true],
    ['text that is no amount', [cardsArrive, figuresArrive, { person: { budgetText: '7x' } }], true],
    ['a budget typed before the default came', [cardsArrive, { person: { budgetText: '90' } }, figuresArrive], true],
    ['a stored plan\'s budget, untouched', [cardsArrive, figuresArrive, storedArrives], false],
    ['a budget typed over a stored plan\'s', [cardsArrive, storedArrives, { person: { budgetText: '300' } }], true],
    ['a typed budget once applied', [cardsArrive, figuresArrive, { person: { budgetText: '250' } }, { applied: 250 }], false],
    ['a typed budget after another was applied', [cardsArrive, figuresArrive, { person: { budgetText: '250' } }, { applied: 200 }], true],
    ['an emptied field once applied with the minimums', [cardsArrive, figuresArrive, { person: { budgetText: ' ' } }, { applied: null }], false],
    ['an order changed, the budget untouched', [cardsArrive, figuresArrive, { person: { order: [3, 1, 2] } }], false],
  ])('whether it holds %s as unsaved', (_, steps, held) => {
    run(steps);
    expect(hasUnsavedChanges()).toBe(held);
  });
});
