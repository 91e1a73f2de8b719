// What happens to a ticked card payment afterwards (headless Chromium against
// tillora-server): on 10 March 2027 a person ticks a pay-in-full card's
// payment ($600.00) and a minimum card's ($61.00), updates the first card's
// balance and statement from its Dashboard tile, switches the second card to
// a fixed $120.00, and looks back at March from April. Each tick keeps what
// it paid with the tick itself, the bills' schedules hold nothing of it, and
// no question names it as the person's own change.
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { ScheduleEntry } from '../src/answers';
import { expectToast, openView, panel } from './journey';
import { startSession, type Session } from './session';

const exactly = (text: string) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
const row = (page: Page, label: string) =>
  page.locator('.cf-row').filter({ has: page.locator('.cf-label', { hasText: exactly(label) }) });
const amountOf = (page: Page, label: string) => row(page, label).locator('.cf-amount').textContent();
const chipOf = (page: Page, label: string) => row(page, label).locator('.chip').allTextContents();
const summaryValue = (page: Page, label: string) =>
  page.locator('.cf-sum-row').filter({ has: page.locator('.cf-sum-label', { hasText: exactly(label) }) })
    .locator('.cf-sum-value').textContent();

const heron = 'Heron Card payment';
const thistle = 'Thistle Card payment';

async function openCashFlow(page: Page) {
  await openView(page, 'Cash Flow');
  await page.locator('.cf-row').first().waitFor();
}

// Each ticked payment shows what it paid, with no schedule entry's chip.
async function expectKept(page: Page) {
  for (const [label, paid] of [[heron, '$600.00'], [thistle, '$61.00']]) {
    await expect.poll(() => amountOf(page, label)).toBe(`−${paid}`);
    expect(await chipOf(page, label)).toEqual([]);
  }
  expect(await page.getByText('amount not kept').count()).toBe(0);
}

describe('a ticked card payment through later changes to its card', () => {
  let march: Session;
  let april: Session | undefined;
  const keep = mkdtempSync(path.join(tmpdir(), 'tillora-tick-later-'));
  const saved = path.join(keep, 'tillora.db');

  beforeAll(async () => {
    march = await startSession('tick-later', {
      today: '2027-03-10',
      seed: async (api) => {
        const checking = await api.createAccount({ name: 'Chk', type: 'checking', current_balance: 9000 });
        const pays = { interest_rate: 0, cc_payment_account_id: checking.id };
        await api.createAccount({ name: 'Heron Card', type: 'credit_card', current_balance: 600, cc_payment_type: 'full', ...pays });
        await api.createAccount({ name: 'Thistle Card', type: 'credit_card', current_balance: 6100, cc_payment_type: 'minimum', ...pays });
      },
    });
  });

  afterAll(async () => {
    await march?.close();
    await april?.close();
    rmSync(keep, { recursive: true, force: true });
  });

  it('ticks both payments, each keeping what it showed', async () => {
    const { page, api } = march;
    await openCashFlow(page);
    for (const label of [heron, thistle]) {
      await row(page, label).getByRole('button', { name: 'Mark complete' }).click();
      await row(page, label).getByRole('button', { name: 'Mark incomplete' }).waitFor();
    }
    await expectKept(page);
    expect(await api.get<ScheduleEntry[]>('/bill_schedule/all')).toEqual([]);
  });

  it('the Dashboard tile calls the figure paid, and a balance and statement update from it keeps the figure', async () => {
    const { page } = march;
    await openView(page, 'Dashboard');
    const tile = page.getByTitle('Click to update Heron Card');
    await expect.poll(() => tile.locator('.account-tile-status').textContent()).toBe('Paid when ticked · $600.00 paid this month');
    await tile.click();
    const dialog = page.getByRole('dialog', { name: 'Update Heron Card' });
    await dialog.getByLabel('Posted balance').fill('150');
    await dialog.getByPlaceholder('Not posted yet').fill('50');
    await dialog.getByRole('button', { name: 'Update to $150.00' }).click();
    await expect.poll(() => page.getByRole('status').innerText()).toMatch(/Heron Card updated to \$150\.00$/);
    await openCashFlow(page);
    await expectKept(page);
  });

  it('a mode switch asks nothing about the kept figure, and the ticked row keeps it', async () => {
    const { page } = march;
    await openView(page, 'Accounts');
    await page.locator('tbody tr', { has: page.locator('.account-name', { hasText: 'Thistle Card' }) })
      .getByRole('button', { name: 'Change mode' }).click();
    const form = panel(page, 'Change payment mode');
    await form.getByLabel('Payment mode').selectOption('fixed');
    await form.getByRole('textbox', { name: 'Fixed monthly payment' }).fill('120');
    await form.getByRole('button', { name: 'Change mode' }).click();
    await expectToast(page, 'Payment mode updated');
    expect(await page.getByRole('alertdialog').count()).toBe(0);
    await openCashFlow(page);
    await expectKept(page);
    expect(await row(page, thistle).locator('.cf-row-advice').textContent())
      .toBe('Update two balances: lower Chk by $61.00, and lower what Thistle Card owes by $61.00.');
    copyFileSync(march.dbPath, saved);
    expect(march.pageErrors).toEqual([]);
  });

  it('from April, March still shows both figures, and its summary counts them', async () => {
    april = await startSession('tick-later-april', { today: '2027-04-10', prepare: (db) => copyFileSync(saved, db) });
    const { page } = april;
    await openCashFlow(page);
    await page.getByRole('combobox', { name: 'Month' }).selectOption({ label: 'March' });
    await page.locator('.cf-strip', { hasText: 'Historical record for March 2027' }).waitFor();
    await expectKept(page);
    expect(await summaryValue(page, '− Credit card payments')).toBe('$661.00');
    // April's payments follow the cards as they are now: the fixed $120.00, and April's statement of $50.00.
    await page.getByRole('combobox', { name: 'Month' }).selectOption({ label: 'April' });
    await expect.poll(() => amountOf(page, thistle)).toBe('−$120.00');
    expect(await amountOf(page, heron)).toBe('−$50.00');
    expect(april.pageErrors).toEqual([]);
  });
});
