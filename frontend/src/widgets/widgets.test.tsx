// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Field, MoneyInput, Toggle } from './form';
import { AdvancedOptions } from './AdvancedOptions';
import { DataTable } from './DataTable';
import { ConfirmDialog, SlidePanel } from './overlays';

afterEach(cleanup);

describe('form controls', () => {
  // Letters and separators go; a point or a minus stays where it was typed,
  // for the field's rule to refuse rather than read as another number.
  it.each([
    ['money', '$1,234.50', '1234.50', 'decimal'],
    ['percent', '-4.5%', '-4.5', 'decimal'],
    ['integer', '12.5', '12.5', 'numeric'],
  ] as const)('MoneyInput of kind %s filters every change', (kind, typed, value, inputMode) => {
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
