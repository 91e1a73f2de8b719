// @vitest-environment jsdom
// Where a bill's amount cannot be changed from the checklist (a past month, a
// payment the forecast works out this month), the label is all the editor
// saves: unchanged, it offers no save, so "Changes saved" is never shown for
// nothing.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { makeChecklistBill } from '../../../testing/checklist';
import { BillEditForm } from './BillEditForm';

afterEach(cleanup);

describe("the checklist's bill editor without an amount to change", () => {
  it.each([
    ['a computed card payment this month', 'current' as const, new Set([7])],
    ['a past month', 'past' as const, new Set<number>()],
  ])('%s: saves only a changed label', (_, cls, computed) => {
    const onSave = vi.fn();
    render(
      <BillEditForm
        bill={makeChecklistBill({ id: 7, label: 'Card payment', pay_to_account_id: 2 })}
        computedBills={computed}
        cardBills={new Set([7])}
        monthKey="2026-01-01"
        cls={cls}
        onSave={onSave}
        onDelete={() => undefined}
        onClose={() => undefined}
      />,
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
