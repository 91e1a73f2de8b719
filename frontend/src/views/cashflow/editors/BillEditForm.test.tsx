// @vitest-environment jsdom
// Where a bill's amount cannot be changed from the checklist (a past month, a
// payment the forecast works out this month), the label is all the editor
// saves: unchanged, it offers no save, so "Changes saved" is never shown for
// nothing.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { makeChecklistBill } from '../../../testing/checklist';
import { SlidePanel } from '../../../widgets/overlays';
import { BillEditForm } from './BillEditForm';

afterEach(cleanup);

describe("the checklist's bill editor without an amount to change", () => {
  it.each([
    ['a computed card payment this month', 'current' as const, new Set([7])],
    ['a past month', 'past' as const, new Set<number>()],
  ])('%s: saves only a changed label', (_, cls, computed) => {
    const onSave = vi.fn();
    render(
      <SlidePanel title="Edit bill" onClose={() => undefined}>
      <BillEditForm
        bill={makeChecklistBill({ id: 7, label: 'Card payment', pay_to_account_id: 2 })}
        computedBills={computed}
        cardBills={new Set([7])}
        monthKey="2026-01-01"
        cls={cls}
        onSave={onSave}
        onDelete={() => undefined}
        onClose={() => undefined}
      />
      </SlidePanel>,
    );
    const save = screen.getByRole('button', { name: 'Save changes' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    const label = screen.getAllByRole('textbox')[0];
    fireEvent.change(label, { target: { value: 'Card payment (joint)' } });
    expect(save.disabled).toBe(false);
    fireEvent.change(label, { target: { value: 'Card payment' } });
    expect(save.disabled).toBe(true);
  });
});

// The note over a computed payment says what is computed: a line of credit
// paid interest only is not a card.
describe("the checklist's note over a computed payment", () => {
  it.each([
    ['a card', 'credit_card' as const, /This card's payment is computed automatically/],
    ['a line of credit', 'line_of_credit' as const, /This line of credit's payment is the month's interest, computed automatically/],
  ])('%s', (_, type, words) => {
    render(
      <BillEditForm
        bill={makeChecklistBill({ id: 7, label: 'Payment', pay_to_account_id: 2 })}
        computedBills={new Set([7])}
        cardBills={new Set([7])}
        payee={{ type }}
        monthKey="2026-01-01"
        cls="current"
        onSave={() => undefined}
        onDelete={() => undefined}
        onClose={() => undefined}
      />,
    );
    expect(screen.getByText(words)).toBeTruthy();
    if (type === 'line_of_credit') expect(screen.queryByText(/This card/)).toBeNull();
  });
});
