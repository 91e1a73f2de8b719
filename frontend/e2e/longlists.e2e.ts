// Long lists in headless Chromium against tillora-server: a household of 400
// bills, whose Bills table and Cash Flow bill section draw only the rows in
// sight. The rows far down are reached by the keyboard and their actions
// work; every drawn row tells its place among all of them.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Bill } from '../src/answers';
import { seedLargeHousehold } from './household';
import { expectToast, openView, panel } from './journey';
import { startSession, type Session } from './session';

const today = '2027-03-15';
const BILLS = 400;

let j: Session;

beforeAll(async () => {
  j = await startSession('longlists', { today });
  await seedLargeHousehold(j.api, today, BILLS, 10);
}, 300_000);

afterAll(async () => {
  await j?.close();
});

// Presses End in the main area until the list stops growing under it (the
// rows drawn near the bottom are measured and the spacer above them follows).
async function pressEndUntilSettled(page: Page) {
  let last = -1;
  for (let i = 0; i < 10; i++) {
    await page.keyboard.press('End');
    const top = await page.locator('main').evaluate((m) => {
      return new Promise<number>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(m.scrollTop))));
    });
    if (top === last) return;
    last = top;
  }
}

describe('a table of 400 bills', () => {
  it('draws the rows in sight, reaches the last by the keyboard and edits it', async () => {
    const { page } = j;
    const listed = (await j.api.bills()).filter((b: Bill) => !b.is_auto_generated);
    // The page's default order: by label, lower-cased.
    const lastBill = [...listed].sort((a, b) => a.label.toLowerCase().localeCompare(b.label.toLowerCase())).at(-1)!;

    await openView(page, 'Bills');
    const table = page.locator('.bills-view table');
    await table.locator('tbody tr[aria-rowindex]').first().waitFor();
    expect(await table.getAttribute('aria-rowcount')).toBe(String(listed.length + 1));
    expect(await table.locator('tbody tr[aria-rowindex]').count()).toBeLessThan(100);

    // The keyboard scrolls the main area once it is clicked.
    await page.getByRole('heading', { name: 'Regular bills' }).click();
    await pressEndUntilSettled(page);
    const last = table.locator(`tbody tr[aria-rowindex="${listed.length + 1}"]`);
    await last.waitFor();
    expect(await last.locator('.bill-label').textContent()).toBe(lastBill.label);
    expect(await table.locator('tbody tr[aria-rowindex="2"]').count()).toBe(0);

    await last.getByRole('button', { name: 'Edit' }).click();
    const form = panel(page, 'Edit bill');
    await form.waitFor();
    expect(await form.getByLabel(/^Label/).inputValue()).toBe(lastBill.label);
    await form.getByLabel('Notes').fill('reached from the far end');
    await form.getByRole('button', { name: 'Save bill' }).click();
    await expectToast(page, 'Bill updated');
    expect((await j.api.bills()).find((b) => b.id === lastBill.id)?.notes).toBe('reached from the far end');
  });
});

describe('a month of 400 bills in Cash Flow', () => {
  it('draws the rows in sight, reaches the last by the keyboard and opens its editor', async () => {
    const { page } = j;
    await openView(page, 'Cash Flow');
    const bills = page.locator('section[data-section="bill"] .cf-rows');
    await bills.locator('.cf-row').first().waitFor();
    const count = Number(await bills.locator('.cf-row').first().getAttribute('aria-setsize'));
    expect(count).toBeGreaterThan(150);
    expect(await bills.locator('.cf-row').count()).toBeLessThan(100);

    await page.getByRole('heading', { name: 'Cash Flow' }).click();
    await pressEndUntilSettled(page);
    const last = bills.locator(`.cf-row[aria-posinset="${count}"]`);
    await last.waitFor();
    const label = await last.locator('.cf-label').textContent();
    expect(await bills.locator('.cf-row[aria-posinset="1"]').count()).toBe(0);

    // Enter on the focused row opens its editor, as a click does.
    await last.locator('.cf-row-main').focus();
    await page.keyboard.press('Enter');
    const editor = panel(page, 'Edit bill');
    await editor.waitFor();
    expect(await editor.getByLabel(/Label/).first().inputValue()).toBe(label);
  });
});
