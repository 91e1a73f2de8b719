// What a tick means, said where a person ticks (Cash Flow, headless Chromium
// against tillora-server, today 2027-03-15): once, wherever the boxes can be
// ticked; the tick takes the item out of the forecast and leaves the
// starting balance as it is.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ViewSession } from './viewSession';

const today = '2027-03-15';
const note =
  "A ticked item counts as already in your balance, so the forecast leaves it out: when you tick one, update that account's balance too.";

describe('a tick in Cash Flow', () => {
  let s: ViewSession;
  let page: Page;

  beforeAll(async () => {
    s = await ViewSession.start(today, async (api) => {
      await api.createAccount({ name: 'Checking', type: 'checking', current_balance: 2500 });
      await api.createBill({ label: 'Rent', default_amount: 1200, frequency: 'monthly', start_month: '2026-01-01' });
    });
    page = s.page;
    await s.open('Cash Flow');
  });

  afterAll(async () => {
    await s?.close();
  });

  const notes = () => page.locator('.cf-tick-note').allTextContents();
  const summary = (label: string) =>
    page.locator('.cf-sum-row').filter({ has: page.locator('.cf-sum-label', { hasText: label }) }).locator('.cf-sum-value');
  const shown = async (monthName: string) => {
    await page.getByRole('combobox', { name: 'Month' }).selectOption({ label: monthName });
    await page.locator('.cf-row').first().waitFor();
  };

  it('says once, in this month, what a tick does to the forecast and the balance', async () => {
    await page.locator('.cf-row').first().waitFor();
    expect(await notes()).toEqual([note]);
    expect(await summary('Starting balance').textContent()).toBe('$2,500.00');
    expect(await summary('Projected closing').textContent()).toBe('$1,300.00');
    await page.getByRole('button', { name: 'Mark complete: Rent', exact: true }).click();
    await page.getByRole('button', { name: 'Mark incomplete: Rent', exact: true }).waitFor();
    // As the note says: out of the forecast, the balance untouched.
    await expect.poll(() => summary('Projected closing').textContent()).toBe('$2,500.00');
    expect(await summary('Starting balance').textContent()).toBe('$2,500.00');
    expect(await notes()).toEqual([note]);
  });

  it('says it in a later month only once its boxes are unlocked, and never in a past month', async () => {
    await shown('June');
    expect(await notes()).toEqual([]);
    await page.getByRole('button', { name: 'Unlock completions for June 2027' }).click();
    expect(await notes()).toEqual([note]);
    await shown('January');
    expect(await notes()).toEqual([]);
    expect(s.pageErrors).toEqual([]);
  });
});
