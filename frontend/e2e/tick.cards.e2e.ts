// Ticking the payments of a minimum card, a pay-in-full card and an
// interest-only line of credit in January 2027 (headless Chromium against
// tillora-server), then opening January again from March on the same file:
// each ticked payment keeps showing what it paid, the row says which two
// balances to change and by how much, and the past month's summary counts
// what was ticked, card and credit-line payments each under a true label.
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { ScheduleEntry } from '../src/answers';
import { startSession, type Session } from './session';

const exactly = (text: string) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
const row = (page: Page, label: string) =>
  page.locator('.cf-row').filter({ has: page.locator('.cf-label', { hasText: exactly(label) }) });
const amountOf = (page: Page, label: string) => row(page, label).locator('.cf-amount').textContent();
const adviceOf = (page: Page, label: string) => row(page, label).locator('.cf-row-advice').textContent();
const summaryLabels = (page: Page) => page.locator('.cf-sum-label').allTextContents();
const summaryValue = (page: Page, label: string) =>
  page.locator('.cf-sum-row').filter({ has: page.locator('.cf-sum-label', { hasText: exactly(label) }) })
    .locator('.cf-sum-value').textContent();

const payments = [
  // A minimum card at 0 % owing 6,100: 1 % of it.
  { label: 'Min Card payment', card: 'Min Card', paid: '$61.00' },
  // A pay-in-full card owing 600: all of it.
  { label: 'Heron Card payment', card: 'Heron Card', paid: '$600.00' },
  // An interest-only line owing 5,000 at 12 %: a month's interest.
  { label: 'Line payment', card: 'Line', paid: '$50.00' },
];

async function openCashFlow(page: Page) {
  await page.goto('http://127.0.0.1:8000/index.html');
  await page.locator('.nav-item', { hasText: 'Cash Flow' }).click();
  await page.locator('.cf-row').first().waitFor();
}

async function tick(page: Page, label: string, done: boolean) {
  await row(page, label).getByRole('button', { name: done ? 'Mark complete' : 'Mark incomplete' }).click();
  await row(page, label).getByRole('button', { name: done ? 'Mark incomplete' : 'Mark complete' }).waitFor();
}

describe('ticked card and credit-line payments, this month and from a later month', () => {
  let january: Session;
  let march: Session | undefined;
  const keep = mkdtempSync(path.join(tmpdir(), 'tillora-tick-cards-'));
  const saved = path.join(keep, 'tillora.db');

  beforeAll(async () => {
    january = await startSession('tick-cards', {
      today: '2027-01-15',
      seed: async (api) => {
        const checking = await api.createAccount({ name: 'Checking', type: 'checking', current_balance: 9000 });
        const pays = { interest_rate: 0, cc_payment_account_id: checking.id };
        await api.createAccount({ name: 'Min Card', type: 'credit_card', current_balance: 6100, cc_payment_type: 'minimum', ...pays });
        await api.createAccount({ name: 'Heron Card', type: 'credit_card', current_balance: 600, cc_payment_type: 'full', ...pays });
        await api.createAccount({
          name: 'Line', type: 'line_of_credit', current_balance: 5000, loc_payment_type: 'interest_only',
          cc_payment_account_id: checking.id, interest_rate: 0.12,
        });
      },
    });
    await openCashFlow(january.page);
  });

  afterAll(async () => {
    await january?.close();
    await march?.close();
    rmSync(keep, { recursive: true, force: true });
  });

  it('in the current month each payment keeps its figure once ticked, and says which balances to lower', async () => {
    const { page } = january;
    for (const p of payments) expect(await amountOf(page, p.label)).toBe(`−${p.paid}`);
    for (const p of payments) await tick(page, p.label, true);
    for (const p of payments) {
      await expect.poll(() => amountOf(page, p.label)).toBe(`−${p.paid}`);
      expect(await adviceOf(page, p.label))
        .toBe(`Update two balances: lower Checking by ${p.paid}, and lower what ${p.card} owes by ${p.paid}.`);
    }
    expect(january.pageErrors).toEqual([]);
  });

  it('an untick takes the kept figure away again and leaves the payment to its mode', async () => {
    const { page, api } = january;
    // The figures live with the ticks: the bills' schedules hold nothing of them.
    const scheduled = async () => (await api.get<ScheduleEntry[]>('/bill_schedule/all')).length;
    expect(await scheduled()).toBe(0);
    await tick(page, 'Min Card payment', false);
    expect(await scheduled()).toBe(0);
    expect(await amountOf(page, 'Min Card payment')).toBe('−$61.00');
    expect(await row(page, 'Min Card payment').locator('.cf-row-advice').count()).toBe(0);
    await tick(page, 'Min Card payment', true);
    await expect.poll(() => amountOf(page, 'Min Card payment')).toBe('−$61.00');
    copyFileSync(january.dbPath, saved);
  });

  it('from March, January still shows what each ticked payment paid, and its summary counts them', async () => {
    march = await startSession('tick-cards-march', { today: '2027-03-10', prepare: (db) => copyFileSync(saved, db) });
    const { page } = march;
    await openCashFlow(page);
    await page.getByRole('combobox', { name: 'Month' }).selectOption({ label: 'January' });
    await page.locator('.cf-strip', { hasText: 'Historical record for January 2027' }).waitFor();
    for (const p of payments) await expect.poll(() => amountOf(page, p.label)).toBe(`−${p.paid}`);
    // No advice in a month that can no longer be ticked.
    expect(await page.locator('.cf-row-advice').count()).toBe(0);
    expect(await summaryLabels(page)).toEqual([
      '+ Regular income', '− Regular bills', '− Credit card payments', '− Line of credit payments',
    ]);
    expect(await summaryValue(page, '− Credit card payments')).toBe('$661.00');
    expect(await summaryValue(page, '− Line of credit payments')).toBe('$50.00');
    expect(march.pageErrors).toEqual([]);
  });

  it('a payment the person set for the month stays theirs through a tick and its undoing', async () => {
    const { page, api } = march!;
    const bill = (await api.bills()).find((b) => b.label === 'Min Card payment')!;
    await api.post('/bill_schedule/month_override', { bill_id: bill.id, effective_month: '2027-04-01', amount: 70 });
    await page.getByRole('combobox', { name: 'Month' }).selectOption({ label: 'April' });
    await page.locator('.cf-strip', { hasText: 'Forecast for April 2027' }).waitFor();
    await expect.poll(() => amountOf(page, 'Min Card payment')).toBe('−$70.00');
    await row(page, 'Min Card payment').getByRole('button', { name: 'Mark as already paid' }).click();
    await row(page, 'Min Card payment').getByRole('button', { name: 'Yes' }).click();
    await row(page, 'Min Card payment').getByRole('button', { name: 'Remove early completion' }).waitFor();
    expect(await amountOf(page, 'Min Card payment')).toBe('−$70.00');
    await row(page, 'Min Card payment').getByRole('button', { name: 'Remove early completion' }).click();
    await row(page, 'Min Card payment').getByRole('button', { name: 'Yes' }).click();
    await row(page, 'Min Card payment').getByRole('button', { name: 'Mark as already paid' }).waitFor();
    const april = (await api.get<ScheduleEntry[]>('/bill_schedule/all'))
      .filter((e) => e.bill_id === bill.id && e.effective_month === '2027-04-01')
      .map((e) => [e.amount, e.label, e.one_month]);
    expect(april).toEqual([[70, null, 1]]);
    expect(march!.pageErrors).toEqual([]);
  });
});
