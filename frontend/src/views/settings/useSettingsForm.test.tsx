// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Settings } from '../../answers';
import { currentYearMonth } from '../../format/months';
import { AppProvider, type StoreApi } from '../../store/AppProvider';
import { makeProjection, makeSettings } from '../../testing/rows';
import { hasUnsavedChanges } from '../../widgets/unsaved';
import { SettingsView } from './SettingsView';

afterEach(cleanup);

describe('the settings form', () => {
  // Shown before the settings answer, the form takes the stored end year
  // when they come.
  it('takes the stored horizon once the settings are known', async () => {
    let answer!: (settings: Settings) => void;
    const store: StoreApi = {
      getSettings: () => new Promise<Settings>((resolve) => { answer = resolve; }),
      listAccounts: async () => [],
      listScenarios: async () => [],
      listBills: async () => [],
      runProjection: async () => makeProjection({}),
    };
    render(
      <AppProvider api={store}>
        <SettingsView navigateTo={() => undefined} />
      </AppProvider>,
    );
    const span = screen.getByLabelText('Calculate into the future for…') as HTMLSelectElement;
    expect(span.value).toBe('40');
    const endYear = currentYearMonth().year + 37;
    await act(async () => answer(makeSettings({ projection_end_year: endYear })));
    expect(span.value).toBe('custom');
    expect((screen.getByLabelText('Calculate until…') as HTMLInputElement).value).toBe(String(endYear));
  });

  // A custom year the form refuses leaves the year to save unchanged, yet
  // what is typed would be lost on leaving: it counts as changed, as a
  // different year that can be saved does; typing the stored year back does
  // not.
  it.each([
    ['a year already past', '1999', true],
    ['text that is no year', 'soon', true],
    ['a later year', 'later', true],
    ['the stored year again', 'stored', false],
  ])('a custom end year of %s (%s) is asked about on leaving: %s', async (_, typed, asked) => {
    const endYear = currentYearMonth().year + 40;
    const store: StoreApi = {
      getSettings: async () => makeSettings({ projection_end_year: endYear }),
      listAccounts: async () => [],
      listScenarios: async () => [],
      listBills: async () => [],
      runProjection: async () => makeProjection({}),
    };
    render(
      <AppProvider api={store}>
        <SettingsView navigateTo={() => undefined} />
      </AppProvider>,
    );
    await act(async () => undefined);
    fireEvent.change(screen.getByLabelText('Calculate into the future for…'), { target: { value: 'custom' } });
    const text = typed === 'stored' ? String(endYear) : typed === 'later' ? String(endYear + 1) : typed;
    fireEvent.change(screen.getByLabelText('Calculate until…'), { target: { value: text } });
    expect(hasUnsavedChanges()).toBe(asked);
  });
});
