// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Api, makeApiError } from '../../api';
import type { StatementWindow } from '../../answers';
import { AppContext, type AppContextValue } from '../../store/AppProvider';
import { makeAccount } from '../../testing/rows';
import { hasUnsavedChanges } from '../../widgets/unsaved';
import { QuickBalanceUpdate } from './QuickBalanceUpdate';

const card = makeAccount({ id: 7, name: 'Visa', type: 'credit_card', cc_payment_type: 'full', current_balance: 800 });

let notify: ReturnType<typeof vi.fn<(message: string, kind?: string) => void>>;
let onSaved: ReturnType<typeof vi.fn<() => void>>;
let resolveWindow: (w: StatementWindow) => void;

function draw(account = card, onClose = () => {}) {
  const store = { notify } as unknown as AppContextValue;
  render(
    <AppContext.Provider value={store}>
      <QuickBalanceUpdate account={account} onSaved={onSaved} onClose={onClose} />
    </AppContext.Provider>,
  );
}

const loaded: StatementWindow = { bill_id: 3, paid_this_month: false, m1_amount: 500, m2_amount: null };

beforeEach(() => {
  notify = vi.fn<(message: string, kind?: string) => void>();
  onSaved = vi.fn<() => void>();
  vi.spyOn(Api, 'getStatementWindow').mockImplementation(() => new Promise((resolve) => (resolveWindow = resolve as typeof resolveWindow)));
  vi.spyOn(Api, 'updateBalance').mockResolvedValue(card);
  vi.spyOn(Api, 'setStatementWindow').mockResolvedValue({ account_id: 7, bill_id: 3, completed: true, entries: [] });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const save = () => act(async () => fireEvent.click(screen.getByRole('button', { name: /^Update to|^Saving/ })));

describe('QuickBalanceUpdate of a pay-in-full card', () => {
  it('the loaded window fills the fields; saved unchanged, only the balance is written', async () => {
    draw();
    await act(async () => resolveWindow(loaded));
    expect((screen.getByPlaceholderText('Amount due') as HTMLInputElement).value).toBe('500');
    await save();
    expect(Api.updateBalance).toHaveBeenCalledWith(7, { current_balance: 800 });
    expect(Api.setStatementWindow).not.toHaveBeenCalled();
    expect(notify).toHaveBeenCalledWith('Visa updated to $800.00');
    expect(onSaved).toHaveBeenCalled();
  });

  it('what the user typed before the window arrived stays, and is written against the loaded window', async () => {
    draw();
    fireEvent.change(screen.getByPlaceholderText('Not posted yet'), { target: { value: '120' } });
    await act(async () => resolveWindow(loaded));
    expect((screen.getByPlaceholderText('Amount due') as HTMLInputElement).value).toBe('');
    await save();
    expect(Api.setStatementWindow).toHaveBeenCalledWith(7, { paid_this_month: false, m1_amount: null, m2_amount: 120 });
  });

  it('a total of 0 writes no statement window', async () => {
    draw();
    await act(async () => resolveWindow(loaded));
    fireEvent.change(screen.getByLabelText('Posted balance'), { target: { value: '0' } });
    await save();
    expect(Api.updateBalance).toHaveBeenCalledWith(7, { current_balance: 0 });
    expect(Api.setStatementWindow).not.toHaveBeenCalled();
  });

  it('a failed save says so and stays open for another try', async () => {
    vi.mocked(Api.updateBalance).mockRejectedValueOnce(makeApiError('update_balance: invalid: account 7 not found', 'error', { reason: 'invalid', text: 'account 7 not found', rule: 'not_found', field: 'account' }));
    draw();
    await save();
    expect(notify).toHaveBeenCalledWith('Update failed: This account no longer exists — it may have been deleted. Close this form and try again.', 'error');
    expect(onSaved).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Update to $800.00' })).toHaveProperty('disabled', false);
  });
});

// A typed balance is never dropped without a word: Escape or a click beside
// the pop-up asks first; untouched, it closes at once.
describe('QuickBalanceUpdate closing', () => {
  const checking = makeAccount({ id: 2, name: 'Checking', type: 'checking', current_balance: 1200 });

  it.each([
    ['Escape', () => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' })],
    ['a click beside it', () => fireEvent.click(screen.getByTestId('quick-update-backdrop'))],
  ])('%s closes an untouched pop-up at once and asks over a typed balance', async (_how, close) => {
    const onClose = vi.fn();
    draw(checking, onClose);
    await act(async () => close());
    expect(onClose).toHaveBeenCalledTimes(1);
    cleanup();

    onClose.mockClear();
    draw(checking, onClose);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: '1350' } });
    await act(async () => close());
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByText('You have changes that are not saved. Discard them?')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Keep editing' })));
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('1350');
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => close());
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Discard changes' })));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  // Quitting the window and leaving the view ask whoever holds typed changes.
  it('holds a typed balance or pending charge as unsaved until it closes', async () => {
    draw();
    expect(hasUnsavedChanges()).toBe(false);
    fireEvent.change(screen.getByLabelText('Posted balance'), { target: { value: '812' } });
    expect(hasUnsavedChanges()).toBe(true);
    fireEvent.change(screen.getByLabelText('Posted balance'), { target: { value: '800' } });
    expect(hasUnsavedChanges()).toBe(false);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '+ Add pending charge' })));
    expect(hasUnsavedChanges()).toBe(true);
    cleanup();
    expect(hasUnsavedChanges()).toBe(false);
  });
});
