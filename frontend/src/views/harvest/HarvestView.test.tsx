// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Api, makeApiError } from '../../api';
import { AppContext, type AppContextValue } from '../../store/AppProvider';
import type { Sandbox } from '../../answers';
import { makeProjection, makeSandbox, makeStream } from '../../testing/rows';
import { HarvestView } from './HarvestView';
import { SandboxEditor } from './SandboxEditor';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function mount(sandboxes: Sandbox[]) {
  const notify = vi.fn();
  vi.spyOn(Api, 'listSandboxes').mockResolvedValue(sandboxes);
  vi.spyOn(Api, 'listAllIncomeStreams').mockResolvedValue([]);
  vi.spyOn(Api, 'listMilestones').mockResolvedValue([]);
  for (const list of ['listSandboxStreams', 'listSandboxBills', 'listSandboxCutoffs', 'listSandboxBillStops'] as const) {
    vi.spyOn(Api, list).mockResolvedValue([]);
  }
  const store = { accounts: [], bills: [], notify } as unknown as AppContextValue;
  render(
    <AppContext.Provider value={store}>
      <HarvestView navigateTo={() => undefined} />
    </AppContext.Provider>,
  );
  return notify;
}

function editor(onChange: () => void, notify: () => void = vi.fn()) {
  render(
    <AppContext.Provider value={{ accounts: [], notify } as unknown as AppContextValue}>
      <SandboxEditor
        sandbox={makeSandbox({ id: 3 })}
        accounts={[]}
        liveStreams={[makeStream({ id: 8, label: 'Salary' })]}
        liveBills={[]}
        onChange={onChange}
      />
    </AppContext.Provider>,
  );
}

describe('removing an item of a scenario', () => {
  const pension = { id: 21, label: 'Pension' };
  it('asks first, naming the item; Cancel keeps it, Remove removes it and says what went', async () => {
    vi.spyOn(Api, 'listSandboxStreams').mockResolvedValue([pension] as never);
    for (const list of ['listSandboxBills', 'listSandboxCutoffs', 'listSandboxBillStops'] as const) {
      vi.spyOn(Api, list).mockResolvedValue([]);
    }
    const del = vi.spyOn(Api, 'deleteSandboxStream').mockResolvedValue(undefined as never);
    const notify = vi.fn();
    editor(vi.fn(), notify);
    fireEvent.click(await screen.findByRole('button', { name: 'Remove Pension' }));
    expect(screen.getByRole('alertdialog').textContent).toContain('Remove "Pension" from this scenario?');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(del).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Remove Pension' }));
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(notify).toHaveBeenCalledWith('Removed "Pension" from this scenario'));
    expect(del).toHaveBeenCalledWith(3, 21);
  });

  it('says when a removal fails, and reads the lists again', async () => {
    const streams = vi.spyOn(Api, 'listSandboxStreams').mockResolvedValue([pension] as never);
    for (const list of ['listSandboxBills', 'listSandboxBillStops'] as const) vi.spyOn(Api, list).mockResolvedValue([]);
    vi.spyOn(Api, 'listSandboxCutoffs').mockResolvedValue([{ id: 5, income_stream_id: 8, effective_month: '2030-03-01' }] as never);
    vi.spyOn(Api, 'deleteSandboxCutoff').mockRejectedValue(
      makeApiError('x', 'error', { reason: 'invalid', text: 'not found', rule: 'not_found', field: 'sandbox_income_cutoff' }),
    );
    const notify = vi.fn();
    editor(vi.fn(), notify);
    fireEvent.click(await screen.findByRole('button', { name: 'Remove the stop of Salary' }));
    expect(screen.getByRole('alertdialog').textContent).toContain('Remove the stop of "Salary" from this scenario?');
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(notify).toHaveBeenCalledWith(expect.stringMatching(/^Could not remove the stop of "Salary": /), 'error'));
    await waitFor(() => expect(streams).toHaveBeenCalledTimes(2));
  });
});

describe('Harvest failures', () => {
  it('tells of a failed projection and keeps the empty chart', async () => {
    const project = vi.spyOn(Api, 'runProjection').mockRejectedValue(makeApiError('load projection: sqlite: disk I/O error', 'error', { reason: 'database', text: 'disk I/O error' }));
    const notify = mount([makeSandbox({ id: 3, label: 'Retire' })]);
    await waitFor(() => expect(notify).toHaveBeenCalledWith('Projection failed: Tillora could not read or write its data file. Nothing was changed.', 'error'));
    expect(project.mock.calls.map((c) => c[0])).toEqual([{ bills_applied: 'none' }, { sandbox_id: 3, bills_applied: 'none' }]);
    expect(screen.getByText('Select a scenario — projection runs automatically')).toBeTruthy();
  });

  it('tells of a failed delete and keeps the sandbox', async () => {
    vi.spyOn(Api, 'runProjection').mockResolvedValue(makeProjection({}));
    vi.spyOn(Api, 'deleteSandbox').mockRejectedValue(makeApiError('delete_sandbox: sqlite: database is locked', 'error', { reason: 'database', text: 'database is locked', rule: 'busy' }));
    const notify = mount([makeSandbox({ id: 3, label: 'Retire' })]);
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    expect(screen.getByRole('alertdialog').textContent).toContain('Delete "Retire"? This removes all scenario data.');
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    await waitFor(() => expect(notify).toHaveBeenCalledWith('Delete failed — Tillora is busy saving something else. Try again in a moment.', 'error'));
    expect(screen.getByRole('heading', { name: 'Retire' })).toBeTruthy();
  });

  it('keeps a refused income stop open with its save button disabled, and says why in plain words', async () => {
    for (const list of ['listSandboxStreams', 'listSandboxBills', 'listSandboxCutoffs', 'listSandboxBillStops'] as const) {
      vi.spyOn(Api, list).mockResolvedValue([]);
    }
    const save = vi.spyOn(Api, 'createSandboxCutoff').mockRejectedValue(makeApiError('create_sandbox_cutoff: invalid: sandbox_session 3 not found', 'error', { reason: 'invalid', text: 'sandbox_session 3 not found', rule: 'not_found', field: 'sandbox_session' }));
    const onChange = vi.fn();
    editor(onChange);
    const section = (await screen.findByText('Stop existing income')).closest('section')!;
    fireEvent.click(section.querySelector('button')!);
    const add = screen.getByRole('button', { name: 'Add cutoff' });
    expect((add as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '8' } });
    fireEvent.click(document.querySelector('.month-picker-field')!);
    fireEvent.click(screen.getByRole('button', { name: 'This month' }));
    expect((add as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(add);
    await waitFor(() => expect(save).toHaveBeenCalledTimes(1));
    await waitFor(() => expect((screen.getByRole('button', { name: 'Add cutoff' }) as HTMLButtonElement).disabled).toBe(true));
    expect(screen.getByRole('dialog', { name: 'Stop income stream' })).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe(
      'This sandbox no longer exists — it may have been deleted. Close this form and try again.',
    );
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
