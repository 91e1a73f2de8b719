// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Settings } from '../../answers';
import { currentYearMonth } from '../../format/months';
import { AppProvider, type StoreApi } from '../../store/AppProvider';
import { makeProjection, makeSettings } from '../../testing/rows';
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
});
