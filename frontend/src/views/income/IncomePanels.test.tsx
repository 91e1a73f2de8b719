// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Api } from '../../api';
import { AppProvider, type StoreApi } from '../../store/AppProvider';
import { makeProjection, makeScenario, makeSettings, makeStream } from '../../testing/rows';
import { IncomeView } from './IncomeView';

vi.mock('../../api', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../api')>();
  return {
    ...real,
    Api: {
      ...real.Api,
      listIncomeStreams: vi.fn(async () => [makeStream({ id: 1, label: 'Salary' })]),
      listAdjustments: vi.fn(async () => []),
      updateIncomeStream: vi.fn(async () => { throw new Error('disk is full'); }),
    },
  };
});

const store: StoreApi = {
  getSettings: async () => makeSettings({}),
  listAccounts: async () => [],
  listScenarios: async () => [makeScenario({ id: 1, is_baseline: 1 })],
  listBills: async () => [],
  runProjection: async () => makeProjection({}),
};

afterEach(cleanup);

// A click in a browser focuses the button first.
function press(button: HTMLElement) {
  button.focus();
  fireEvent.click(button);
}

describe('Income panels', () => {
  // The adjustments list and the new adjustment's form are two layers: the
  // second is opened afresh, so the focus enters it instead of being left on
  // the button that went away.
  it('opens a new adjustment as a layer of its own: the focus enters it, and leaves it as from its own opener', async () => {
    render(
      <AppProvider api={store}>
        <IncomeView navigateTo={() => undefined} />
      </AppProvider>,
    );
    press(await screen.findByRole('button', { name: 'Adjustments' }));
    const list = await screen.findByRole('dialog', { name: 'Adjustments — Salary' });
    await waitFor(() => expect(list.contains(document.activeElement)).toBe(true));
    press(screen.getByRole('button', { name: '+ Add adjustment' }));
    const form = await screen.findByRole('dialog', { name: 'New adjustment' });
    expect(screen.queryByRole('dialog', { name: 'Adjustments — Salary' })).toBeNull();
    await waitFor(() => expect(form.contains(document.activeElement)).toBe(true));
    expect(vi.mocked(Api.listAdjustments)).toHaveBeenCalledWith(1);
    press(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    // The button that opened the form went with its layer: the focus goes
    // near it, not back to the table's row.
    expect(document.activeElement).toBe(screen.getByRole('button', { name: '+ Add stream' }));
  });

  // A save that fails stores nothing: what was typed is still the panel's
  // unsaved change, so closing it asks, and keeping it keeps the typed value.
  it('after a failed save keeps the typed change and asks before closing', async () => {
    render(
      <AppProvider api={store}>
        <IncomeView navigateTo={() => undefined} />
      </AppProvider>,
    );
    press(await screen.findByRole('button', { name: 'Edit' }));
    const panel = await screen.findByRole('dialog', { name: 'Edit income stream' });
    const amount = screen.getByLabelText(/Base amount/) as HTMLInputElement;
    amount.focus();
    fireEvent.change(amount, { target: { value: '2750' } });
    press(screen.getByRole('button', { name: 'Save stream' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Disk is full.');
    expect(vi.mocked(Api.updateIncomeStream)).toHaveBeenCalledTimes(1);
    expect(amount.value).toBe('2750');

    for (const close of [() => press(screen.getByRole('button', { name: 'Close' })),
      () => fireEvent.keyDown(document, { key: 'Escape' })]) {
      close();
      expect(screen.getByRole('alertdialog').textContent).toContain('not saved');
      press(screen.getByRole('button', { name: 'Keep editing' }));
      expect(screen.getByRole('dialog', { name: 'Edit income stream' })).toBe(panel);
      expect((screen.getByLabelText(/Base amount/) as HTMLInputElement).value).toBe('2750');
    }
  });
});
