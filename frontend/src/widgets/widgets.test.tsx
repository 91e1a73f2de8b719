// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Field, MoneyInput, TextInput, Toggle } from './form';
import { FormFooter } from './FormFooter';
import { useSubmit } from './useSubmit';
import { AdvancedOptions } from './AdvancedOptions';
import { DataTable } from './DataTable';
import { ConfirmDialog, SlidePanel } from './overlays';
import { MonthPicker } from './MonthPicker';
import { keepFocusOnPage } from './layers';
import { useState } from 'react';

afterEach(cleanup);

describe('form controls', () => {
  // Nothing typed is dropped: the field's rule refuses what it cannot read
  // rather than a filter making another number of it ("1e3" was once 13).
  it.each([
    ['money', '4,85', '4,85', 'decimal'],
    ['money', '1e3', '1e3', 'decimal'],
    ['percent', '1,5%', '1,5%', 'decimal'],
    ['integer', '１２', '１２', 'numeric'],
  ] as const)('MoneyInput of kind %s passes %j as typed', (kind, typed, value, inputMode) => {
    const onChange = vi.fn();
    render(<MoneyInput kind={kind} value="" onChange={onChange} />);
    const input = screen.getByRole('textbox');
    fireEvent.change(input, { target: { value: typed } });
    expect(onChange).toHaveBeenCalledWith(value);
    expect(input.getAttribute('inputmode')).toBe(inputMode);
  });

  it('Toggle reports 1 and 0', () => {
    const onChange = vi.fn();
    const view = render(<Toggle checked={0} label="Active" onChange={onChange} />);
    fireEvent.click(screen.getByLabelText('Active'));
    view.rerender(<Toggle checked={1} label="Active" onChange={onChange} />);
    expect((screen.getByLabelText('Active') as HTMLInputElement).checked).toBe(true);
    fireEvent.click(screen.getByLabelText('Active'));
    expect(onChange.mock.calls).toEqual([[1], [0]]);
  });

  it('Field hides its hint while an error shows', () => {
    const view = render(<Field label="Name" required hint="As on the statement"><input /></Field>);
    expect(view.container.textContent).toBe('Name *As on the statement');
    view.rerender(<Field label="Name" required hint="As on the statement" error="name required"><input /></Field>);
    expect(view.container.textContent).toBe('Name *name required');
  });
});

describe('overlays', () => {
  it('SlidePanel closes on its button, its backdrop and Escape', () => {
    const onClose = vi.fn();
    render(<SlidePanel title="Edit bill" onClose={onClose}>body</SlidePanel>);
    expect(screen.getByRole('dialog').style.width).toBe('480px');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByTestId('panel-backdrop'));
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.keyDown(document, { key: 'Enter' });
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it('ConfirmDialog focuses Cancel; Escape and the backdrop cancel, only Confirm confirms', () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(<ConfirmDialog message="Delete this bill?" onConfirm={onConfirm} onCancel={onCancel} />);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.getByRole('button', { name: 'Confirm' }).className).toContain('btn-danger');
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.click(screen.getByTestId('dialog-backdrop'));
    expect([onCancel.mock.calls.length, onConfirm.mock.calls.length]).toEqual([2, 0]);
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });

  it('a ConfirmDialog that is not dangerous confirms in the primary style', () => {
    render(<ConfirmDialog message="Apply?" danger={false} onConfirm={() => {}} onCancel={() => {}} />);
    expect(screen.getByRole('button', { name: 'Confirm' }).className).toContain('btn-primary');
  });
});

describe('layers close from the top', () => {
  // An editor with a typed name, a month picker and a delete question, as
  // the views build them.
  function Editor({ onClosed }: { onClosed: () => void }) {
    const [asking, setAsking] = useState(false);
    const [name, setName] = useState('');
    const [month, setMonth] = useState('');
    return (
      <SlidePanel title="Edit bill" onClose={onClosed}>
        <Field label="Name"><input value={name} onChange={(e) => setName(e.target.value)} /></Field>
        <Field label="Start month"><MonthPicker value={month} onChange={setMonth} /></Field>
        <button type="button" onClick={() => setAsking(true)}>Delete</button>
        {asking && <ConfirmDialog message="Delete this bill?" onConfirm={() => {}} onCancel={() => setAsking(false)} />}
      </SlidePanel>
    );
  }

  function Page() {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>Open editor</button>
        {open && <Editor onClosed={() => setOpen(false)} />}
      </>
    );
  }

  it('Escape and the backdrops act on the confirmation, then the pop-up, then the panel; focus comes back', () => {
    render(<Page />);
    const opener = screen.getByRole('button', { name: 'Open editor' });
    opener.focus();
    fireEvent.click(opener);
    const panel = screen.getByRole('dialog', { name: 'Edit bill' });
    expect(document.activeElement).toBe(panel);
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'Rent' } });

    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cancel' }));
    // The panel's backdrop lies under the question: a click there is not the panel's.
    fireEvent.click(screen.getByTestId('panel-backdrop'));
    expect(screen.getByRole('alertdialog', { name: 'Delete this bill?' })).toBeTruthy();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect((screen.getByLabelText('Name') as HTMLInputElement).value).toBe('Rent');

    const field = screen.getByRole('button', { name: /Start month/ });
    field.focus();
    fireEvent.click(field);
    expect(screen.getByRole('dialog', { name: 'Choose a month' }).contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(document.activeElement).toBe(field);
    expect(screen.queryByRole('dialog', { name: 'Choose a month' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Edit bill' })).toBeTruthy();

    // The typed name is not lost without a word: Escape on the panel asks,
    // keeping it is the default, and discarding closes the panel.
    fireEvent.keyDown(document, { key: 'Escape' });
    screen.getByRole('alertdialog', { name: 'You have changes that are not saved. Discard them?' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Keep editing' }));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect((screen.getByLabelText('Name') as HTMLInputElement).value).toBe('Rent');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: 'Discard changes' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('an untouched panel closes without asking; a picked month counts as typed', () => {
    render(<Page />);
    fireEvent.click(screen.getByRole('button', { name: 'Open editor' }));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Open editor' }));
    fireEvent.click(screen.getByRole('button', { name: /Start month/ }));
    fireEvent.click(screen.getByRole('button', { name: 'This month' }));
    fireEvent.click(screen.getByTestId('panel-backdrop'));
    expect(screen.getByRole('alertdialog')).toBeTruthy();
  });

  it('Tab and Shift+Tab stay inside the panel, then inside a dialog over it', () => {
    render(<><button type="button">Sidebar</button><Page /></>);
    fireEvent.click(screen.getByRole('button', { name: 'Open editor' }));
    const close = screen.getByRole('button', { name: 'Close' });
    const del = screen.getByRole('button', { name: 'Delete' });
    del.focus();
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(del);
    // A focus sent behind the panel comes back into it.
    screen.getByRole('button', { name: 'Sidebar' }).focus();
    expect(screen.getByRole('dialog', { name: 'Edit bill' }).contains(document.activeElement)).toBe(true);
    fireEvent.click(del);
    const cancel = screen.getByRole('button', { name: 'Cancel' });
    expect(document.activeElement).toBe(cancel);
    fireEvent.keyDown(cancel, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Confirm' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(document.activeElement).toBe(cancel);
  });

  // A pop-up closed by a press on another control while the focus is already
  // there (Tab left it first) leaves the focus where it went.
  it('a pop-up closed from outside does not take the focus back to its opener', () => {
    render(<Page />);
    fireEvent.click(screen.getByRole('button', { name: 'Open editor' }));
    const field = screen.getByRole('button', { name: /Start month/ });
    field.focus();
    fireEvent.click(field);
    const name = screen.getByLabelText('Name');
    name.focus();
    fireEvent.mouseDown(name);
    expect(screen.queryByRole('dialog', { name: 'Choose a month' })).toBeNull();
    expect(document.activeElement).toBe(name);
  });

  // A press beside the panel leaves the focus on the page's body before the
  // question opens; keeping the changes puts it back where the typing was.
  it('the question asked from a press beside the panel gives the focus back into the panel', () => {
    render(<Page />);
    fireEvent.click(screen.getByRole('button', { name: 'Open editor' }));
    const name = screen.getByLabelText('Name');
    name.focus();
    fireEvent.change(name, { target: { value: 'Rent' } });
    name.blur();
    fireEvent.click(screen.getByTestId('panel-backdrop'));
    fireEvent.click(screen.getByRole('button', { name: 'Keep editing' }));
    expect(document.activeElement).toBe(name);
  });

  // A panel that closes once its save answers does so outside the click, and
  // a busy page lets the scheduler yield between taking the panel away and
  // running its closing (here every clock read is 50 ms on): the page's watch
  // then sees the focused Save go first, and must leave the focus to the
  // closing (back to the opener, not to the first control of the page).
  it('a panel closed by the answer to its save gives the focus back to its opener', async () => {
    const uninstall = keepFocusOnPage();
    const actEnv = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const wasAct = actEnv.IS_REACT_ACT_ENVIRONMENT;
    actEnv.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      function Saving() {
        const [open, setOpen] = useState(false);
        return (
          <>
            <button type="button">Sidebar</button>
            <button type="button" onClick={() => setOpen(true)}>Open editor</button>
            {open && (
              <SlidePanel title="Edit bill" onClose={() => setOpen(false)}>
                <button type="button" onClick={() => setTimeout(() => setOpen(false), 0)}>Save</button>
              </SlidePanel>
            )}
          </>
        );
      }
      render(<Saving />);
      const opener = screen.getByRole('button', { name: 'Open editor' });
      opener.focus();
      fireEvent.click(opener);
      const save = await screen.findByRole('button', { name: 'Save' });
      save.focus();
      let clock = performance.now();
      vi.spyOn(performance, 'now').mockImplementation(() => (clock += 50));
      fireEvent.click(save);
      // The answer comes outside any event (the test's document keeps the
      // click as the current one, which would make the closing urgent).
      vi.stubGlobal('event', undefined);
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
      // The closing runs in a later task of its own.
      await waitFor(() => expect(document.activeElement).toBe(opener));
    } finally {
      vi.restoreAllMocks();
      vi.unstubAllGlobals();
      actEnv.IS_REACT_ACT_ENVIRONMENT = wasAct;
      uninstall();
    }
  });

  it('a month picker in a field is named by the field label and its value, not by the pop-up', () => {
    render(<Field label="Start month" required><MonthPicker value="2027-03" onChange={() => {}} /></Field>);
    const field = screen.getByRole('button', { name: 'Start month * Mar 2027' });
    fireEvent.click(field);
    expect(screen.getByRole('button', { name: 'Start month * Mar 2027' })).toBe(field);
    // A press on the pop-up's year text does not reach the label and close it.
    fireEvent.click(screen.getByText('2027'));
    expect(screen.getByRole('dialog', { name: 'Choose a month' })).toBeTruthy();
  });
});

describe('a panel while its save runs', () => {
  it('keeps its fields read-only until the save ends, then forgets what was stored', async () => {
    let finish: () => void = () => {};
    const saved = new Promise<void>((resolve) => { finish = resolve; });
    const onClose = vi.fn();
    function Form() {
      const [amount, setAmount] = useState('');
      const { busy, submit } = useSubmit();
      return (
        <form onSubmit={(e) => { e.preventDefault(); void submit(() => saved); }}>
          <Field label="Amount"><MoneyInput value={amount} onChange={setAmount} /></Field>
          <Field label="Notes"><TextInput value="" onChange={() => {}} /></Field>
          <FormFooter error={null} busy={busy} saveLabel="Save" onCancel={() => {}} />
        </form>
      );
    }
    render(<SlidePanel title="Edit" onClose={onClose}><Form /></SlidePanel>);
    fireEvent.change(screen.getByLabelText('Amount'), { target: { value: '220' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect((screen.getByLabelText('Amount') as HTMLInputElement).readOnly).toBe(true);
    expect((screen.getByLabelText('Notes') as HTMLInputElement).readOnly).toBe(true);
    await act(async () => { finish(); await saved; });
    expect((screen.getByLabelText('Amount') as HTMLInputElement).readOnly).toBe(false);
    // Stored: closing asks nothing.
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('DataTable and AdvancedOptions', () => {
  const columns = [
    { key: 'name', label: 'Name' },
    { key: 'amount', label: 'Amount', align: 'right' as const, render: (r: { amount: number }) => `$${r.amount}` },
  ];

  it('draws cells by key or by their own drawing, and clicks rows', () => {
    const onRowClick = vi.fn();
    const rows = [{ id: 1, name: 'Rent', amount: 1200 }, { id: 2, name: null, amount: 5 }];
    render(<DataTable columns={columns} rows={rows} onRowClick={onRowClick} />);
    const cells = [...document.querySelectorAll('tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent));
    expect(cells).toEqual([['Rent', '$1200'], ['', '$5']]);
    fireEvent.click(screen.getByText('Rent'));
    expect(onRowClick).toHaveBeenCalledWith(rows[0]);
  });

  it('with no rows shows only the empty message', () => {
    const view = render(<DataTable columns={columns} rows={[]} />);
    expect(view.container.textContent).toBe('No data');
    view.rerender(<DataTable columns={columns} rows={[]} emptyMessage="No bills yet" />);
    expect(view.container.textContent).toBe('No bills yet');
  });

  it('AdvancedOptions opens its content', () => {
    render(<AdvancedOptions>more</AdvancedOptions>);
    const toggle = screen.getByRole('button');
    expect(toggle.textContent).toBe('Advanced options ▸');
    expect(screen.queryByText('more')).toBeNull();
    fireEvent.click(toggle);
    expect(toggle.textContent).toBe('Advanced options ▾');
    expect(screen.getByText('more')).toBeTruthy();
  });
});
