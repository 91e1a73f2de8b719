// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MonthPicker } from './MonthPicker';

let changes: string[];
function Harness({ initial, disabled, placeholder }: { initial: string; disabled?: boolean; placeholder?: string }) {
  const [value, setValue] = useState(initial);
  return (
    <MonthPicker
      value={value}
      disabled={disabled}
      placeholder={placeholder}
      onChange={(v) => {
        changes.push(v);
        setValue(v);
      }}
    />
  );
}

const field = () => document.querySelector<HTMLButtonElement>('.month-picker-field')!;
const popup = () => document.querySelector('.month-picker-pop');
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));

beforeEach(() => {
  changes = [];
  // Only Date is faked, so the picker's "today" is fixed at 15 June 2026.
  vi.useFakeTimers({ now: new Date(2026, 5, 15), toFake: ['Date'] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('MonthPicker', () => {
  it('shows the value, the placeholder, or "Select month"', () => {
    render(<Harness initial="2026-03" />);
    expect(field().textContent).toBe('Mar 2026');
    cleanup();
    render(<Harness initial="" placeholder="No end" />);
    expect(field().textContent).toBe('No end');
    cleanup();
    render(<Harness initial="" />);
    expect(field().textContent).toBe('Select month');
  });

  it('with no value the back arrow sets January of last year at once', () => {
    render(<Harness initial="" />);
    fireEvent.click(field());
    expect(document.querySelector('.month-picker-year')!.textContent).toBe('2026');
    click('Previous year');
    expect(changes).toEqual(['2025-01']);
    expect(popup()).not.toBeNull();
    expect(document.querySelector('.month-picker-year')!.textContent).toBe('2025');
  });

  it('the arrows keep the chosen month', () => {
    render(<Harness initial="2026-11" />);
    fireEvent.click(field());
    click('Next year');
    click('Next year');
    click('Previous year');
    expect(changes).toEqual(['2027-11', '2028-11', '2027-11']);
  });

  it('picking a month, "Clear" and "This month" set the value and close', () => {
    render(<Harness initial="2024-02" />);
    fireEvent.click(field());
    expect(document.querySelector('.is-chosen')!.textContent).toBe('Feb');
    expect(document.querySelector('.is-current')).toBeNull(); // the current year is not shown
    click('Sep');
    expect(popup()).toBeNull();
    fireEvent.click(field());
    click('Clear');
    expect(popup()).toBeNull();
    fireEvent.click(field());
    expect(document.querySelector('.is-current')!.textContent).toBe('Jun');
    click('This month');
    expect(changes).toEqual(['2024-09', '', '2026-06']);
    expect(field().textContent).toBe('Jun 2026');
  });

  it('a disabled picker does not open', () => {
    render(<Harness initial="2026-03" disabled />);
    fireEvent.click(field());
    expect(popup()).toBeNull();
  });

  it('moves among the months with the arrow keys, Home and End; one month is in the Tab order', () => {
    render(<Harness initial="2026-03" />);
    fireEvent.click(field());
    const month = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
    expect(['Jan', 'Mar', 'Dec'].map((m) => month(m).tabIndex)).toEqual([-1, 0, -1]);
    month('Mar').focus();
    const key = (k: string) => fireEvent.keyDown(document.activeElement!, { key: k });
    key('ArrowRight');
    expect(document.activeElement).toBe(month('Apr'));
    key('ArrowDown');
    expect(document.activeElement).toBe(month('Aug'));
    key('ArrowDown');
    expect(document.activeElement).toBe(month('Dec'));
    key('ArrowDown'); // no thirteenth month: it stays
    expect(document.activeElement).toBe(month('Dec'));
    key('Home');
    expect(document.activeElement).toBe(month('Jan'));
    key('ArrowLeft');
    expect(document.activeElement).toBe(month('Jan'));
    key('End');
    fireEvent.click(document.activeElement!);
    expect(changes).toEqual(['2026-12']);
  });
});
