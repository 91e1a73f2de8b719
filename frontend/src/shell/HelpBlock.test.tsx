// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { HelpBlock } from './HelpBlock';

afterEach(() => {
  cleanup();
  localStorage.clear();
});

function blocks() {
  return render(
    <>
      <HelpBlock viewKey="bills">Bills help</HelpBlock>
      <HelpBlock viewKey="income">Income help</HelpBlock>
    </>,
  );
}

describe('HelpBlock', () => {
  it('starts closed, opens and closes, and keeps each view\'s state', () => {
    localStorage.setItem('help_visible_income', 'true');
    blocks();
    expect(screen.queryByText('Bills help')).toBeNull();
    expect(screen.getByText('Income help')).toBeTruthy();

    fireEvent.click(screen.getByTitle('Show help for this page'));
    expect(screen.getByText('Bills help')).toBeTruthy();
    expect(localStorage.getItem('help_visible_bills')).toBe('true');
    expect(screen.getAllByText('How this works')).toHaveLength(2);

    fireEvent.click(screen.getAllByTitle('Dismiss help')[1]);
    expect(screen.queryByText('Income help')).toBeNull();
    expect(localStorage.getItem('help_visible_income')).toBe('false');
    expect(screen.getByTitle('Show help for this page').textContent).toBe('? How this works');
  });

  it('the global switch hides every block; switched back on, each shows as stored', () => {
    localStorage.setItem('help_show_toggle', 'false');
    localStorage.setItem('help_visible_bills', 'true');
    const view = blocks();
    expect(view.container.textContent).toBe('');
    localStorage.setItem('help_show_toggle', 'true');
    view.rerender(
      <>
        <HelpBlock viewKey="bills">Bills help</HelpBlock>
        <HelpBlock viewKey="income">Income help</HelpBlock>
      </>,
    );
    expect(screen.getByText('Bills help')).toBeTruthy();
    expect(screen.queryByText('Income help')).toBeNull();
    expect(screen.getByTitle('Show help for this page')).toBeTruthy();
  });

  it('treats a stored value other than "true" as closed', () => {
    localStorage.setItem('help_visible_bills', 'yes');
    localStorage.setItem('help_show_toggle', 'nonsense');
    render(<HelpBlock viewKey="bills">Bills help</HelpBlock>);
    expect(screen.queryByText('Bills help')).toBeNull();
    expect(screen.getByTitle('Show help for this page')).toBeTruthy();
  });
});
