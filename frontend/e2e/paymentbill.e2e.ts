// A fixed card's payment bill edited where the person finds it, in headless
// Chromium against tillora-server on the realistic household (Store Card:
// fixed $75 a month from Joint Checking; today is 2027-03-15). From Bills its
// amount and paying account change the card's own, so Accounts, the mode
// form, the tile and the forecast say the same payment; the account it pays
// is not offered, nor is a delete. From Cash Flow only that month's amount
// can be set: Accounts still states the regular payment and the forecast
// pays the month's own once.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Account, Bill, Projection } from '../src/answers';
import { seedRealistic, type RealisticData } from './backend';
import { expectToast, openView, panel } from './journey';
import { startSession, type Session } from './session';

const today = '2027-03-15';

describe("a fixed card's payment bill, edited from Bills and from Cash Flow", () => {
  let s: Session;
  let page: Page;
  let seeded: RealisticData;
  let card: Account;
  let payment: Bill;

  beforeAll(async () => {
    s = await startSession('paymentbill', { today, seed: async (api) => { seeded = await seedRealistic(api, today); } });
    page = s.page;
    card = seeded.accounts['Store Card'];
    payment = (await s.api.get<Bill[]>('/bills')).find((b) => b.is_payment_bill === true && b.pay_to_account_id === card.id)!;
    expect(payment.label).toBe('Store Card payment');
  });

  afterAll(async () => {
    await s?.close();
  });

  const paid = async (month: string) => {
    const projection = await s.api.post<Projection>('/projection', {});
    return projection.months[month].bills_applied[String(payment.id)];
  };
  const accountBadges = async () => {
    await openView(page, 'Accounts');
    const row = page.locator('tbody tr', { hasText: 'Store Card' });
    await row.waitFor();
    return row.locator('.badge').allTextContents();
  };
  // The Store Card tile's status line, and the month the forecast first shows it owing nothing.
  const tileAndPayoff = async () => {
    await openView(page, 'Dashboard');
    const status = page.getByTitle('Click to update Store Card').locator('.account-tile-status');
    await status.waitFor();
    const projection = await s.api.post<Projection>('/projection', {});
    const first = Object.values(projection.months).find((m) => (m.account_balances[String(card.id)] ?? -1) > -0.005)!;
    const [y, m] = first.month.split('-').map(Number);
    return { status: (await status.innerText()).trim(), payoff: new Date(y, m - 1, 1).toLocaleString('en-US', { month: 'short', year: 'numeric' }) };
  };

  it('from Bills: a new amount and paying account are the card\'s too; the account it pays and a delete are not offered', async () => {
    expect(await accountBadges()).toEqual(['Credit card', 'Fixed $75.00']);
    await openView(page, 'Bills');
    const row = page.locator('tbody tr', { has: page.locator('.bill-label', { hasText: /^Store Card payment$/ }) });
    expect(await row.getByRole('button', { name: 'Delete' }).count()).toBe(0);
    expect(await row.locator('.row-note').textContent()).toBe('Managed from the card');
    await row.getByRole('button', { name: 'Edit' }).click();
    const form = panel(page, 'Edit bill');
    const payTo = form.locator('.field', { hasText: 'Apply payment to account' });
    expect(await payTo.locator('select').isDisabled()).toBe(true);
    expect(await payTo.locator('.field-hint').textContent()).toBe("Store Card's payment bill: it pays Store Card and goes with it on Accounts");
    await form.getByRole('textbox', { name: 'Amount' }).fill('100');
    await form.locator('.field', { hasText: 'Pay from account' }).locator('select').selectOption({ label: 'Everyday Checking' });
    await form.getByRole('button', { name: 'Save bill' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Bill updated');

    expect(await accountBadges()).toEqual(['Credit card', 'Fixed $100.00']);
    const stored = (await s.api.get<Account[]>('/accounts')).find((a) => a.id === card.id)!;
    expect([stored.cc_fixed_amount, stored.cc_payment_account_id]).toEqual([100, seeded.accounts['Everyday Checking'].id]);
    expect([await paid('2027-03-01'), await paid('2027-04-01')]).toEqual([100, 100]);
    const { status, payoff } = await tileAndPayoff();
    expect(status).toBe(`Paid off ${payoff}`);
  });

  it('from Cash Flow: that month\'s amount alone, no lasting change and no delete; Accounts keeps the regular payment', async () => {
    await openView(page, 'Cash Flow');
    const row = page.locator('.cf-row').filter({ has: page.locator('.cf-label', { hasText: /^Store Card payment$/ }) });
    await row.locator('.cf-label').click();
    const form = page.getByRole('dialog');
    expect(await form.getByRole('heading').textContent()).toBe('Edit bill');
    expect(await form.locator('.cf-hint').textContent()).toBe(
      'Editing Store Card payment. "This month only" changes just this month. Its regular payment is set with the account\'s payment mode on Accounts.',
    );
    expect(await form.getByRole('button', { name: /Delete/ }).count()).toBe(0);
    expect(await form.getByRole('button', { name: /forward/ }).count()).toBe(0);
    await form.getByLabel('Amount').fill('120');
    await form.getByRole('button', { name: 'This month only' }).click();
    await page.locator('.toast-message', { hasText: 'Changes saved' }).waitFor();
    await row.locator('.cf-amount', { hasText: '−$120.00' }).waitFor();

    expect(await accountBadges()).toEqual(['Credit card', 'Fixed $100.00']);
    expect([await paid('2027-03-01'), await paid('2027-04-01')]).toEqual([120, 100]);
    const { status } = await tileAndPayoff();
    expect(status.replace(/\s+/g, ' ')).toContain('$120.00 this month');
    // The back end refuses what the page does not offer, naming the bill and the card.
    const refused = await s.api.request('DELETE', `/bills/${payment.id}`).catch((e: unknown) => e);
    expect(String(refused)).toContain('\\"Store Card payment\\" is the payment bill of Store Card');
    expect(s.pageErrors).toEqual([]);
  });
});
