// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ItemForm } from './itemFields';

afterEach(cleanup);

// A one-time item's or a transfer's notes longer than the commands store are
// refused beside the notes, and the save sends nothing.
describe('the item form\'s notes', () => {
  it.each([
    ['4,000 characters', 'n'.repeat(4000), null],
    ['4,001 characters', 'n'.repeat(4001), 'The notes can be at most 4,000 characters long'],
  ])('%s', (_, notes, refusal) => {
    const save = vi.fn(async () => undefined);
    render(
      <ItemForm
        form={{ sandbox_session_id: '', notes }}
        set={() => () => undefined}
        sandboxes={[]}
        save={save}
        saveLabel="Save item"
        onCancel={() => undefined}
        blocked={false}
        editing={false}
      >
        <span />
      </ItemForm>,
    );
    const button = screen.getByRole('button', { name: 'Save item' }) as HTMLButtonElement;
    fireEvent.submit(button.closest('form') as HTMLFormElement);
    if (refusal) {
      expect(screen.getByText(refusal)).toBeTruthy();
      expect(button.disabled).toBe(true);
      expect(save).not.toHaveBeenCalled();
    } else {
      expect(screen.queryByText(/can be at most/)).toBeNull();
      expect(save).toHaveBeenCalledTimes(1);
    }
  });
});
