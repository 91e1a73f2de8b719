// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RenameField } from './SandboxList';

afterEach(cleanup);

function setup(onRename: (label: string) => Promise<void>) {
  render(<RenameField initial="Retire 2030" onRename={onRename} onCancel={() => undefined} />);
  const input = screen.getByRole('textbox', { name: 'Scenario name' });
  fireEvent.change(input, { target: { value: '  Retire 2031 ' } });
  return input;
}

describe('renaming a sandbox', () => {
  it('saves once when the field is left and then submitted (a click on Save does both)', () => {
    const onRename = vi.fn(() => new Promise<void>(() => undefined));
    const input = setup(onRename);
    fireEvent.blur(input);
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    fireEvent.blur(input);
    expect(onRename.mock.calls).toEqual([['Retire 2031']]);
  });

  it('saves once when submitted with Enter and then left', () => {
    const onRename = vi.fn(() => new Promise<void>(() => undefined));
    const input = setup(onRename);
    fireEvent.submit(input.closest('form')!);
    fireEvent.blur(input);
    expect(onRename).toHaveBeenCalledTimes(1);
  });

  it('never saves a blank name, and lets a refused save be tried again', async () => {
    const onRename = vi.fn((_: string) => Promise.resolve()).mockRejectedValueOnce(new Error('refused'));
    const input = setup(onRename);
    fireEvent.change(input, { target: { value: '   ' } });
    fireEvent.blur(input);
    expect(onRename).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: 'Retire 2031' } });
    fireEvent.blur(input);
    await vi.waitFor(() => expect(onRename).toHaveBeenCalledTimes(1));
    expect((await screen.findByRole('alert')).textContent).toBe('Refused.');
    fireEvent.blur(input);
    expect(onRename).toHaveBeenCalledTimes(2);
  });
});

describe('renaming a scenario', () => {
  it.each([['blanks', '   '], ['zero-width spaces', '\u200B\u200B']])('to %s is refused in words and sends nothing', (_n, text) => {
    const onRename = vi.fn(() => Promise.resolve());
    render(<RenameField initial="Retire 2030" onRename={onRename} onCancel={() => {}} />);
    fireEvent.change(screen.getByLabelText('Scenario name'), { target: { value: text } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(screen.getByRole('alert').textContent).toBe('Enter a scenario name');
    expect(onRename).not.toHaveBeenCalled();
    expect((screen.getByLabelText('Scenario name') as HTMLInputElement).value).toBe(text);
  });

});
