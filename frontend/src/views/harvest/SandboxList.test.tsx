// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RenameField } from './SandboxList';

afterEach(cleanup);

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

  it('sends a name, trimmed', () => {
    const onRename = vi.fn(() => Promise.resolve());
    render(<RenameField initial="Retire 2030" onRename={onRename} onCancel={() => {}} />);
    fireEvent.change(screen.getByLabelText('Scenario name'), { target: { value: ' Retire 2031 ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(onRename).toHaveBeenCalledWith('Retire 2031');
  });
});
