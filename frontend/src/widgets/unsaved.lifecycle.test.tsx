// @vitest-environment jsdom
// A holder of typed changes speaks for them only while it is there: a form
// that is gone, left with its view or removed from an open panel, never
// keeps asking.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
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
