// @vitest-environment jsdom
// A row is drawn again only when what it shows changed: a new answer with the
// same data keeps it, and any change of the row's data or state shows.
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Account } from '../../answers';
import { makeChecklistBill } from '../../testing/checklist';
import type { Row } from './rows';
import { ChecklistItem, type ChecklistItemProps } from './ChecklistItem';

afterEach(cleanup);

const noop = () => undefined;
const accounts: Account[] = [];
const props = (row: Row, over: Partial<ChecklistItemProps> = {}): ChecklistItemProps => ({
  row, cls: 'current', toggleable: true, busy: false, asking: false, accounts, cardPayment: false,
  computedPayment: false, entry: null, onTick: noop, onAnswer: noop, onOpen: noop, onPayDifferent: noop,
  onToggleLock: noop, onDelete: noop, ...over,
});
const bill = (over = {}): Row => ({ kind: 'bill', item: makeChecklistBill({ id: 7, label: 'Rent', display_amount: 1200, ...over }) });
const shown = () => screen.getByRole('listitem').textContent;

describe('a checklist row drawn again', () => {
  it.each([
    ['a new label', bill({ label: 'Rent and fees' }), {}, 'Rent and fees'],
    ['a new amount', bill({ display_amount: 1250 }), {}, '1,250.00'],
    ['ticked off', bill({ completed: true }), {}, '✓'],
    ['its payment computed', bill(), { computedPayment: true, cardPayment: true }, 'Auto'],
    ['asked about', bill(), { asking: true, cls: 'next' as const }, 'Cancel'],
    ['what to do after a card payment is ticked', { ...bill({ completed: true }), advice: 'Update two balances' }, {}, 'Update two balances'],
  ])('shows %s', (_, next, over, text) => {
    const { rerender } = render(<ChecklistItem {...props(bill())} />);
    expect(shown()).not.toContain(text);
    rerender(<ChecklistItem {...props(next, over)} />);
    expect(shown()).toContain(text);
  });

  it('shows a new sentence of what to do when nothing else of the row changed', () => {
    const ticked = (advice: string): Row =>
      ({ kind: 'bill', item: makeChecklistBill({ id: 7, label: 'Rent', display_amount: 1200, completed: true }), advice });
    const { rerender } = render(<ChecklistItem {...props(ticked('Update two balances: lower Chk by $90.00'))} />);
    rerender(<ChecklistItem {...props(ticked('Update two balances: lower Chk by $270.00'))} />);
    expect(shown()).toContain('$270.00');
    expect(shown()).not.toContain('$90.00');
  });

  it('keeps what it shows for the same data in new objects', () => {
    const { rerender } = render(<ChecklistItem {...props(bill())} />);
    const before = screen.getByRole('listitem');
    rerender(<ChecklistItem {...props(bill())} />);
    expect(screen.getByRole('listitem')).toBe(before);
    expect(shown()).toContain('Rent');
  });
});

// A ticked payment whose tick kept no figure (an earlier version's)
// says so, rather than showing a payment of $0.00.
describe('a ticked payment without a kept figure', () => {
  it('says the amount was not kept, and why', () => {
    render(<ChecklistItem {...props(bill({ completed: true, display_amount: 0, amount_kept: false }))} />);
    const amount = screen.getByText('amount not kept');
    expect(amount.getAttribute('title')).toBe('This payment was ticked off by an earlier version of Tillora, which did not keep the amount paid.');
    expect(shown()).not.toContain('$0.00');
  });

  it('an open payment shows its amount, whatever its kept flag says', () => {
    render(<ChecklistItem {...props(bill({ completed: false, display_amount: 90, amount_kept: false }))} />);
    expect(shown()).toContain('−$90.00');
    expect(shown()).not.toContain('amount not kept');
  });

  it('a ticked payment with its figure shows it', () => {
    render(<ChecklistItem {...props(bill({ completed: true, display_amount: 61, amount_kept: true }))} />);
    expect(shown()).toContain('−$61.00');
  });
});
