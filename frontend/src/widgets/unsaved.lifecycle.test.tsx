// @vitest-environment jsdom
// A holder of typed changes speaks for them only while it is there: a form
// that is gone, left with its view or removed from an open panel, never
// keeps asking.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SlidePanel } from './overlays';
import { hasUnsavedChanges, useDirty } from './unsaved';

function Form({ dirty }: { dirty: boolean }) {
  useDirty(dirty);
  return <input aria-label="year" />;
}

afterEach(cleanup);

describe('a form that is gone', () => {
  it('no longer holds the view: a view left with typed changes asks no more', () => {
    // A year typed in Settings, then the view left (its changes discarded).
    const view = render(<Form dirty />);
    expect(hasUnsavedChanges()).toBe(true);
    view.rerender(<p>Cash Flow</p>);
    expect(hasUnsavedChanges()).toBe(false);
    // Nor does a later view that holds nothing.
    view.rerender(<Form dirty={false} />);
    expect(hasUnsavedChanges()).toBe(false);
  });

  it('removed inside an open panel leaves the panel unchanged', () => {
    const onClose = vi.fn();
    const panel = (form: boolean) => (
      <SlidePanel title="Edit bill" onClose={onClose}>
        {form ? <Form dirty /> : <p>Saved</p>}
      </SlidePanel>
    );
    const view = render(panel(true));
    expect(hasUnsavedChanges()).toBe(true);
    view.rerender(panel(false));
    expect(hasUnsavedChanges()).toBe(false);
    // Closing asks nothing: the panel goes at once.
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('button', { name: /discard/i })).toBeNull();
  });
});

// The quit question of a panel asks exactly while a field differs from what
// it held when the person went to it: typed and erased back, it asks no more.
function Fields() {
  const [label, setLabel] = useState('Rent');
  const [active, setActive] = useState(true);
  const [often, setOften] = useState('monthly');
  return (
    <>
      <input aria-label="label" value={label} onChange={(e) => setLabel(e.target.value)} />
      <input aria-label="active" type="checkbox" checked={active} onChange={(e) => setActive(e.target.checked)} />
      <select aria-label="often" value={often} onChange={(e) => setOften(e.target.value)}>
        <option value="monthly">Monthly</option>
        <option value="annual">Annual</option>
      </select>
    </>
  );
}

describe("a panel's typed changes", () => {
  const typeIn = (text: string) => (field: HTMLElement) => fireEvent.change(field, { target: { value: text } });
  const toggle = (field: HTMLElement) => fireEvent.click(field);
  it.each([
    ['a text', 'label', typeIn('Rent and fees'), typeIn('Rent')],
    ['a switch', 'active', toggle, toggle],
    ['a choice', 'often', typeIn('annual'), typeIn('monthly')],
  ])('%s changed and changed back', (_, name, away, back) => {
    render(<SlidePanel title="Edit bill" onClose={() => undefined}><Fields /></SlidePanel>);
    const field = screen.getByLabelText(name);
    act(() => field.focus());
    expect(hasUnsavedChanges()).toBe(false);
    away(field);
    expect(hasUnsavedChanges()).toBe(true);
    back(field);
    expect(hasUnsavedChanges()).toBe(false);
  });

  it('a change on no field it saw counts as one', () => {
    render(<SlidePanel title="Edit bill" onClose={() => undefined}><Fields /></SlidePanel>);
    fireEvent.change(screen.getByLabelText('label'), { target: { value: 'Rent' + '!' } });
    expect(hasUnsavedChanges()).toBe(true);
  });
});
