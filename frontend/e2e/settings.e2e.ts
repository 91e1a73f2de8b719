// The Settings view in headless Chromium against tillora-server (today
// 2027-03-15): the horizon choices and the custom year, the table months,
// the help switch and the theme kept without Save, and the About box.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Settings } from '../src/answers';
import { ViewSession } from './viewSession';

const today = '2027-03-15';

describe('the Settings view', () => {
  let s: ViewSession;
  let page: Page;

  beforeAll(async () => {
    s = await ViewSession.start(today, (api) => api.createAccount({ name: 'Checking', type: 'checking', current_balance: 2500 }));
    page = s.page;
    await s.open('Settings');
  });

  afterAll(async () => {
    await s?.close();
  });

  const horizon = () => page.getByLabel('Calculate into the future for…');
  const callout = () => page.locator('.settings-callout').textContent();
  const settings = () => s.api.get<Settings>('/settings');
  const saved = () => page.waitForResponse((r) => r.request().method() === 'PATCH' && new URL(r.url()).pathname === '/settings');

  it('shows the stored horizon of a new database as 40 years, and the fixed About box', async () => {
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
    expect(await page.getByText('Configure your projection horizon and display preferences.').count()).toBe(1);
    expect(await horizon().inputValue()).toBe('40');
    expect(await callout()).toBe('🌸 Projecting 39 years and 11 months — March 2027 through January 2067.');
    expect(await horizon().locator('option').allTextContents()).toEqual([
      '20 years', '25 years', '30 years', '35 years', '40 years', '45 years', '50 years', 'Custom year…',
    ]);
    expect(await page.getByLabel('Account forecast table — months to show').inputValue()).toBe('24');
    expect(await page.locator('.about-rows').innerText()).toBe(
      'App\n🌸 Tillora\nVersion\n1.0.0-beta.1\nAPI endpoint\n127.0.0.1:8000\nDatabase\nSQLite',
    );
    expect(await page.getByText('Account forecast table — months to show').locator('xpath=../..').locator('.field-hint').textContent()).toBe(
      "Kept with your settings. The Dashboard's account table shows the months of the chart's range (1Y to All), so this choice does not change it.",
    );
    expect(s.pageErrors).toEqual([]);
  });

  it('shows a stored end year 37 years ahead as a custom year; clearing the field keeps it', async () => {
    await s.api.patch('/settings', { projection_end_year: 2064 });
    await s.open('Settings');
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
    expect(await horizon().inputValue()).toBe('custom');
    const custom = page.getByLabel('Calculate until…');
    expect(await custom.inputValue()).toBe('2064');
    expect(await callout()).toBe('🌸 Projecting 36 years and 11 months — March 2027 through January 2064.');
    // An empty field is no year: the saved horizon stays, and the callout says so.
    await custom.fill('');
    expect(await callout()).toBe('🌸 Still projecting 36 years and 11 months — March 2027 through January 2064, until a year that can be used is entered.');
    await custom.fill('2070');
    expect(await callout()).toBe('🌸 Projecting 42 years and 11 months — March 2027 through January 2070.');
    await custom.fill('2028');
    expect(await callout()).toBe('🌸 Projecting 11 months — March 2027 through January 2028.');
    // A refused year after a valid one does not leave that one in the callout.
    await custom.fill('20280');
    expect(await callout()).toBe('🌸 Still projecting 36 years and 11 months — March 2027 through January 2064, until a year that can be used is entered.');
  });

  it('saves a chosen number of years and the table months', async () => {
    await horizon().selectOption({ label: '25 years' });
    expect(await page.getByLabel('Calculate until…').count()).toBe(0);
    expect(await callout()).toBe('🌸 Projecting 24 years and 11 months — March 2027 through January 2052.');
    await page.getByLabel('Account forecast table — months to show').selectOption({ label: '60 months (5 years)' });
    expect(await page.evaluate(() => localStorage.getItem('forecast_months_display'))).toBeNull();
    const answer = saved();
    await page.getByRole('button', { name: 'Save settings' }).click();
    expect((await answer).request().postDataJSON()).toEqual({ projection_end_year: 2052 });
    await s.toast('Settings saved');
    expect((await settings()).projection_end_year).toBe(2052);
    // The month the callout names is the forecast's last month.
    expect((await s.api.post<{ end_month: string }>('/projection', {})).end_month).toBe('2052-01-01');
    expect(await page.evaluate(() => localStorage.getItem('forecast_months_display'))).toBe('60');
  });

  // A year the command would refuse is refused where it is typed, the
  // callout keeps the last year that can be stored, and the rest of the same
  // save (the table months) is kept.
  it.each([
    ['1999', 'Enter a whole year from 2028 to 2127'],
    ['2128', 'Enter a whole year from 2028 to 2127'],
    ['-5', 'Enter a whole year from 2028 to 2127'],
    ['20.5', 'Enter a whole year, without a point'],
    // Neither holds a point: each is told what it does hold.
    ['2,030', 'Enter a whole year without a comma'],
    ['+2040', 'Enter a whole year without a plus sign'],
  ])('refuses the end year %s where it is typed and keeps the rest of the save', async (typed, reason) => {
    await s.open('Settings'); // no notification left from the last save
    await horizon().selectOption({ label: 'Custom year…' });
    const custom = page.getByLabel('Calculate until…');
    await custom.fill(typed);
    expect(await custom.inputValue()).toBe(typed);
    expect(await page.locator('.field-error').textContent()).toBe(reason);
    expect(await callout()).toBe('🌸 Still projecting 24 years and 11 months — March 2027 through January 2052, until a year that can be used is entered.');
    const months = typed === '1999' ? '120 months (10 years)' : '36 months (3 years)';
    await page.getByLabel('Account forecast table — months to show').selectOption({ label: months });
    let patched = false;
    const watch = (r: { method(): string }) => {
      if (r.method() === 'PATCH') patched = true;
    };
    page.on('request', watch);
    await page.getByRole('button', { name: 'Save settings' }).click();
    expect(await page.getByRole('alert').textContent()).toBe(
      `The end year was not saved: ${reason}. The display settings were saved.`,
    );
    expect(await page.evaluate(() => localStorage.getItem('forecast_months_display'))).toBe(typed === '1999' ? '120' : '36');
    expect((await settings()).projection_end_year).toBe(2052);
    // The month the callout names is the forecast's last month.
    expect((await s.api.post<{ end_month: string }>('/projection', {})).end_month).toBe('2052-01-01');
    page.off('request', watch);
    expect(patched).toBe(false);
    expect(await page.getByRole('status').count()).toBe(0);
  });

  it('applies the theme at once and keeps it across a reload without Save', async () => {
    const night = page.getByRole('button', { name: /Night/ });
    expect(await page.getByRole('button', { name: /Spring/ }).getAttribute('aria-pressed')).toBe('true');
    await night.click();
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('night');
    expect(await night.getAttribute('aria-pressed')).toBe('true');
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe('rgb(15, 17, 23)');
    await s.open('Settings');
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('night');
    expect(await page.getByRole('button', { name: /Night/ }).getAttribute('aria-pressed')).toBe('true');
    await page.getByRole('button', { name: /Spring/ }).click();
    expect(await page.evaluate(() => localStorage.getItem('tillora_theme'))).toBe('spring');
  });

  it('switches the help of every view off and on at once', async () => {
    // The check box is drawn as a switch; its label takes the click.
    const toggle = page.getByLabel('Show help toggle');
    expect(await toggle.isChecked()).toBe(true);
    await page.getByText('Show help toggle').click();
    expect(await toggle.isChecked()).toBe(false);
    expect(await page.evaluate(() => localStorage.getItem('help_show_toggle'))).toBe('false');
    await s.navigate('Income');
    await page.getByRole('heading', { name: /Income streams/ }).waitFor();
    expect(await page.getByRole('button', { name: '? How this works' }).count()).toBe(0);
    await s.navigate('Settings');
    await page.getByText('Show help toggle').click();
    expect(await page.evaluate(() => localStorage.getItem('help_show_toggle'))).toBe('true');
    await s.navigate('Income');
    await page.getByRole('button', { name: '? How this works' }).waitFor();
    expect(s.pageErrors).toEqual([]);
  });

  it('asks before leaving with unsaved changes: keeping them stays, discarding leaves them unsaved', async () => {
    await s.open('Settings');
    const stored = (await settings()).projection_end_year;
    const question = page.getByRole('alertdialog', { name: 'You have changes that are not saved. Discard them?' });
    await horizon().selectOption({ label: '30 years' });
    await s.navigate('Income');
    await question.waitFor();
    await question.getByRole('button', { name: 'Keep editing' }).click();
    expect(await horizon().inputValue()).toBe('30');
    await page.getByLabel('Account forecast table — months to show').selectOption({ label: '12 months (1 year)' });
    await s.navigate('Income');
    await question.getByRole('button', { name: 'Discard changes' }).click();
    await page.getByRole('heading', { name: 'Income' }).waitFor();
    await s.navigate('Settings');
    expect(await horizon().inputValue()).not.toBe('30');
    expect((await settings()).projection_end_year).toBe(stored);

    // Saved changes leave without a question.
    await horizon().selectOption({ label: '30 years' });
    const patched = saved();
    await page.getByRole('button', { name: 'Save settings' }).click();
    await patched;
    await s.toast('Settings saved');
    await s.navigate('Income');
    await page.getByRole('heading', { name: 'Income' }).waitFor();
    expect(await question.count()).toBe(0);
    expect((await settings()).projection_end_year).toBe(2057);
  });

  it('screenshots in both themes', async () => {
    // The stored horizon in its field, and the theme switch on the theme shown.
    await s.screenshots('settings', 'Settings', async (p) => {
      await p.getByRole('heading', { name: 'Settings' }).waitFor();
      const stored = (await settings()).projection_end_year;
      expect(await p.locator('.settings-callout').textContent()).toContain(String(stored));
      const theme = await p.evaluate(() => document.documentElement.dataset.theme);
      expect(await p.locator('.theme-choice[aria-pressed="true"] .theme-choice-label').textContent()).toBe(
        theme === 'night' ? '🌺 Night' : '🌸 Spring',
      );
    });
  });
});

// On 15 December a year ahead is two months of forecast: the callout counts
// the months the forecast covers, for a custom year and for every preset.
describe('the Settings words in December', () => {
  let s: ViewSession;

  beforeAll(async () => {
    s = await ViewSession.start('2026-12-15', (api) => api.createAccount({ name: 'Checking', type: 'checking', current_balance: 900 }));
    await s.open('Settings');
  });

  afterAll(async () => {
    await s?.close();
  });

  it('counts the months from this month through January of the end year', async () => {
    const { page } = s;
    const callout = () => page.locator('.settings-callout').textContent();
    const horizon = page.getByLabel('Calculate into the future for…');
    await horizon.selectOption({ label: 'Custom year…' });
    await page.getByLabel('Calculate until…').fill('2027');
    expect(await callout()).toBe('🌸 Projecting 2 months — December 2026 through January 2027.');
    const spans: string[] = [];
    for (const years of ['20', '25', '30', '35', '40', '45', '50']) {
      await horizon.selectOption(years);
      spans.push((await callout())!);
    }
    expect(spans).toEqual([20, 25, 30, 35, 40, 45, 50].map((n) =>
      `🌸 Projecting ${n - 1} years and 2 months — December 2026 through January ${2026 + n}.`));
    // The forecast's own months agree: December 2026 through January 2027.
    await s.api.patch('/settings', { projection_end_year: 2027 });
    const months = Object.keys((await s.api.post<{ months: Record<string, unknown> }>('/projection', {})).months);
    expect(months).toEqual(['2026-12-01', '2027-01-01']);
  });
});
