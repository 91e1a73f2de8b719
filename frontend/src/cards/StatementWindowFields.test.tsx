// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { StatementWindowFields } from './StatementWindowFields';
import type { StatementForm } from './statementForm';

// The months are the page's own words under a system set to German too.
const toLocale = Date.prototype.toLocaleDateString;
beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2026, 10, 20), toFake: ['Date'] }); // November 2026
  vi.spyOn(Date.prototype, 'toLocaleDateString').mockImplementation(function (this: Date, locales, options) {
    return toLocale.call(this, locales ?? 'de-DE', options);
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function draw(balance: number, form: StatementForm, onChange = vi.fn()) {
  return { ...render(<StatementWindowFields balance={balance} form={form} onChange={onChange} />), onChange };
}

describe('StatementWindowFields', () => {
  it('draws nothing for a balance that is not above 0', () => {
    expect(draw(0, { paid: false, m1: '', m2: '' }).container.textContent).toBe('');
  });

  it('labels this month and next, across the year end, and says nothing until something is entered', () => {
    const { container } = draw(1000, { paid: false, m1: '', m2: '' });
    expect(screen.getByText('November 2026 payment')).toBeTruthy();
    expect(screen.getByText('December 2026 payment')).toBeTruthy();
    expect(container.textContent).not.toContain('carries');
  });

  it('paid with 300 next month: $700.00 carries to the month after next', () => {
    const { container } = draw(1000, { paid: true, m1: '', m2: '300' });
    expect(screen.getByPlaceholderText('Amount due')).toHaveProperty('disabled', true);
    expect(container.querySelector('.statement-window-carry')!.textContent).toBe('→ carries to January 2027 $700.00');
  });

  it('more than the balance: the $0 note', () => {
    const { container } = draw(1000, { paid: false, m1: '1,200', m2: '' });
    expect(container.querySelector('.statement-window-carry')!.textContent)
      .toBe("$0 carries forward — you've entered more than this card's balance.");
  });

  it('reports each change as a whole form, the text as typed', () => {
    const { onChange } = draw(500, { paid: false, m1: '', m2: '' });
    fireEvent.click(screen.getByLabelText('Already paid'));
    fireEvent.change(screen.getByPlaceholderText('Not posted yet'), { target: { value: '$12.5x' } });
    expect(onChange.mock.calls).toEqual([[{ paid: true, m1: '', m2: '' }], [{ paid: false, m1: '', m2: '$12.5x' }]]);
  });
});
