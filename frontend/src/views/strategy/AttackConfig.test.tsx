// @vitest-environment jsdom
// The budget field answers each key by itself; the view follows once typing
// pauses, or when the field is left, with exactly what was typed.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AttackConfig, BUDGET_SETTLE_MS } from './AttackConfig';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function mount(budgetText: string) {
  const onBudget = vi.fn();
  const props = {
    setup: { budgetText, order: [] },
    minimum: 100,
    budgetRead: null,
    shownOrder: [],
    shownIds: [],
    previewing: false,
    applying: false,
    applied: false,
    previewed: false,
    nothingToApply: false,
    onBudget,
    onOrder: vi.fn(),
    onPreview: vi.fn(),
    onApply: vi.fn(),
  };
  const view = render(<AttackConfig {...props} />);
  const field = screen.getByLabelText(/Monthly debt budget/) as HTMLInputElement;
  const type = (text: string) => fireEvent.change(field, { target: { value: text } });
  return { onBudget, field, type, rerender: (text: string) => view.rerender(<AttackConfig {...props} setup={{ budgetText: text, order: [] }} />) };
}

describe('the budget field', () => {
  it('keeps the view out of each key, and hands it the text once typing pauses', () => {
    const { onBudget, field, type } = mount('120');
    type('2');
    act(() => vi.advanceTimersByTime(BUDGET_SETTLE_MS - 50));
    type('25');
    act(() => vi.advanceTimersByTime(BUDGET_SETTLE_MS - 50));
    type('250');
    expect(field.value).toBe('250');
    expect(onBudget).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(BUDGET_SETTLE_MS));
    expect(onBudget.mock.calls).toEqual([['250']]);
  });

  it('says at each key why a budget is refused, and hands it over at once when left', () => {
    const { onBudget, field, type } = mount('120');
    type('50');
    expect(screen.getByText(/minimum/i)).toBeTruthy();
    fireEvent.blur(field);
    expect(onBudget.mock.calls).toEqual([['50']]);
    act(() => vi.advanceTimersByTime(BUDGET_SETTLE_MS * 2));
    expect(onBudget).toHaveBeenCalledTimes(1);
  });

  it('shows a budget set from elsewhere, unless typing is under way', () => {
    const { field, type, rerender } = mount('');
    rerender('150');
    expect(field.value).toBe('150');
    type('1500');
    rerender('175');
    expect(field.value).toBe('1500');
  });
});
