// Long lists in headless Chromium against tillora-server: a household of
// 1,000 bills of mixed row heights, whose Bills table and Cash Flow bill
// section draw only the rows in sight. One press of End (or Ctrl+End), one
// drag of the scroll bar or one turn of the wheel reaches the last row; Tab
// walks the rows in order; End and Space act on the row the focus went to.
// The same journeys run in the real window (longlists.window.e2e.ts).
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Bill, ThisMonth } from '../src/answers';
import { seedLargeHousehold } from './household';
import { expectToast, openView, panel } from './journey';
import {
  BILLS, billsTable, cashFlowBills, dragToEnd, focusLog, focusRow, inView, look, rowsWalked, startFocusLog, TODAY,
  type ListLook, type ListShape,
} from './longlists';
import { startSession, type Session } from './session';

let j: Session;

beforeAll(async () => {
  j = await startSession('longlists', { today: TODAY });
  await seedLargeHousehold(j.api, TODAY, BILLS, 2);
}, 300_000);

afterAll(async () => {
  await j?.close();
});

const lookAt = (page: Page, shape: ListShape, n: number | 'last') => page.evaluate(look(shape, n)) as Promise<ListLook>;

// Waits, pressing nothing, for the last row to be in view, and for it to
// stay there a moment later.
async function expectLastInView(page: Page, shape: ListShape) {
  let seen: ListLook | undefined;
  await expect
    .poll(async () => inView((seen = await lookAt(page, shape, 'last'))), { timeout: 10_000, message: 'the last row in view' })
    .toBe(true)
    .catch((e) => {
      throw new Error(`${String(e)}: ${JSON.stringify({ ...seen, drawn: seen?.drawn.join(' '), heights: seen?.heights.join(' ') })}`);
    });
  await page.waitForTimeout(400);
  const settled = await lookAt(page, shape, 'last');
  expect(inView(settled), JSON.stringify({ ...settled, drawn: settled.drawn.length, heights: undefined })).toBe(true);
  return settled;
}

async function toTop(page: Page) {
  await page.evaluate(() => {
    document.querySelector('main')!.scrollTop = 0;
  });
  await page.waitForTimeout(200);
}

describe('a table of 1,000 bills', () => {
  it('reaches the last row with one End, one drag of the scroll bar and one turn of the wheel', async () => {
    const { page } = j;
    const listed = (await j.api.bills()).filter((b: Bill) => !b.is_auto_generated);
    const lastBill = [...listed].sort((a, b) => a.label.toLowerCase().localeCompare(b.label.toLowerCase())).at(-1)!;

    await openView(page, 'Bills');
    const table = page.locator('.bills-view table');
    await table.locator('tbody tr[aria-rowindex]').first().waitFor();
    expect(await table.getAttribute('aria-rowcount')).toBe(String(listed.length + 1));
    expect(await table.locator('tbody tr[aria-rowindex]').count()).toBeLessThan(100);

    // The keyboard scrolls the main area once it is clicked.
    await page.getByRole('heading', { name: 'Regular bills' }).click();
    await page.keyboard.press('End');
    const end = await expectLastInView(page, billsTable);
    // The rows near the end are of mixed heights, the premise of the journey.
    expect(Math.max(...end.heights)).toBeGreaterThan(1.3 * Math.min(...end.heights));
    expect(end.drawn).not.toContain(1);

    await toTop(page);
    await page.evaluate(dragToEnd);
    await expectLastInView(page, billsTable);

    await toTop(page);
    const box = (await page.locator('main').boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 10_000_000);
    await expectLastInView(page, billsTable);

    const last = table.locator(`tbody tr[aria-rowindex="${listed.length + 1}"]`);
    expect(await last.locator('.bill-label').textContent()).toBe(lastBill.label);
    await last.getByRole('button', { name: 'Edit' }).click();
    const form = panel(page, 'Edit bill');
    await form.waitFor();
    expect(await form.getByLabel(/^Label/).inputValue()).toBe(lastBill.label);
    await form.getByLabel('Notes').fill('reached from the far end');
    await form.getByRole('button', { name: 'Save bill' }).click();
    await expectToast(page, 'Bill updated');
    expect((await j.api.bills()).find((b) => b.id === lastBill.id)?.notes).toBe('reached from the far end');
  }, 180_000);

  it('walks 60 rows in order with Tab', async () => {
    const { page } = j;
    await openView(page, 'Bills');
    await page.locator('.bills-view table tbody tr[aria-rowindex]').first().waitFor();
    expect(await page.evaluate(focusRow(billsTable, 1))).toBe(true);
    await page.evaluate(startFocusLog);
    for (let i = 0; i < 400; i++) {
      await page.keyboard.press('Tab');
      await page.waitForTimeout(120);
      const log = (await page.evaluate(focusLog)) as (number | null)[];
      if ((log.at(-1) ?? 0) >= 61 || log.at(-1) === null) break;
    }
    const walked = rowsWalked((await page.evaluate(focusLog)) as (number | null)[]);
    expect(walked).toEqual(Array.from({ length: walked.length }, (_, i) => (walked[0] ?? 0) + i));
    expect(walked.at(-1)).toBe(61);
    const there = await lookAt(page, billsTable, 61);
    expect(inView(there)).toBe(true);

    // The view dragged far away, the focus stays, and Tab goes on from it.
    await page.evaluate(dragToEnd);
    await page.waitForTimeout(500);
    expect((await lookAt(page, billsTable, 61)).focused).toBe(61);
    await expectLastInView(page, billsTable);
    await page.keyboard.press('Tab');
    expect([61, 62]).toContain((await lookAt(page, billsTable, 61)).focused);
  }, 180_000);
});

describe('a month of 1,000 bills in Cash Flow', () => {
  it('reaches the last row with one Ctrl+End and one drag, and Enter opens its editor', async () => {
    const { page } = j;
    await openView(page, 'Cash Flow');
    const bills = page.locator(cashFlowBills.list);
    await bills.locator('.cf-row').first().waitFor();
    const count = Number(await bills.locator('.cf-row').first().getAttribute('aria-setsize'));
    expect(count).toBeGreaterThan(300);
    expect(await bills.locator('.cf-row').count()).toBeLessThan(100);

    await page.getByRole('heading', { name: 'Cash Flow' }).click();
    await page.keyboard.press('Control+End');
    await expectLastInView(page, cashFlowBills);

    await toTop(page);
    await page.evaluate(dragToEnd);
    const end = await expectLastInView(page, cashFlowBills);
    expect(end.drawn).not.toContain(1);

    const last = bills.locator(`.cf-row[aria-posinset="${count}"]`);
    const label = await last.locator('.cf-label').textContent();
    await last.locator('.cf-row-main').focus();
    await page.keyboard.press('Enter');
    const editor = panel(page, 'Edit bill');
    await editor.waitFor();
    expect(await editor.getByLabel(/Label/).first().inputValue()).toBe(label);
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
  }, 180_000);

  it('ticks the row End took the focus to with Space', async () => {
    const { page } = j;
    await openView(page, 'Cash Flow');
    const bills = page.locator(cashFlowBills.list);
    await bills.locator('.cf-row').first().waitFor();
    const count = Number(await bills.locator('.cf-row').first().getAttribute('aria-setsize'));
    const ticked = async () => (await j.api.get<ThisMonth>('/this_month?month=2027-03-01')).bills.filter((b) => b.completed).map((b) => b.label);
    const before = await ticked();
    expect(await page.evaluate(focusRow(cashFlowBills, 5, 'button.cf-tick'))).toBe(true);

    await page.keyboard.press('End');
    await page.waitForTimeout(300);
    await page.keyboard.press('End');
    await page.waitForTimeout(300);
    const there = await lookAt(page, cashFlowBills, 'last');
    expect(there.focused).toBe(count);
    expect(inView(there)).toBe(true);
    const last = bills.locator(`.cf-row[aria-posinset="${count}"]`);
    const label = (await last.locator('.cf-label').textContent())!;
    expect(before).not.toContain(label);
    await page.keyboard.press('Space');

    await expect.poll(() => last.locator('button.cf-tick').getAttribute('aria-pressed')).toBe('true');
    expect((await ticked()).sort()).toEqual([...before, label].sort());
    expect(await panel(page, 'Edit bill').count()).toBe(0);
  }, 180_000);
});
