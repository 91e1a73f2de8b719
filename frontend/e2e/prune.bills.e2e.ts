// Prune on a card paid by several bills, in headless Chromium against
// tillora-server on the realistic household with two more bills paying into
// Store Card (so three bills pay it; a card paid by its fixed amount, so each
// bill pays its own amount): what the preview says, what Apply
// stores and what the projection then pays and charges are the same figures,
// and the page reads its dates from that projection. Today is 2027-03-15.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Account, Bill, Projection, StrategyPlan } from '../src/answers';
import { seedRealistic, type Backend, type RealisticData } from './backend';
import { PAGE_ORIGIN } from './server';
import { startSession, type Session } from './session';

const today = '2027-03-15';

describe('Prune with a card paid by three bills', () => {
  let session: Session;
  let page: Page;
  let api: Backend;
  let data: RealisticData;
  let mastercard: Account;
  let storeCard: Account;
  let pageErrors: string[];
  let preview: StrategyPlan;

  beforeAll(async () => {
    session = await startSession('prune-bills', {
      today,
      seed: async (backend) => {
        data = await seedRealistic(backend, today);
        const into = data.accounts['Store Card'].id;
        const from = data.accounts['Everyday Checking'].id;
        for (const [label, amount] of [['Store Card extra', 40], ['Round-ups to Store Card', 25]] as const) {
          await backend.createBill({
            label, default_amount: amount, frequency: 'monthly', start_month: '2027-01-01', pay_from_account_id: from, pay_to_account_id: into,
          });
        }
      },
    });
    ({ api, page, pageErrors } = session);
    mastercard = data.accounts['Mastercard'];
    storeCard = data.accounts['Store Card'];
  });

  afterAll(async () => {
    await session?.close();
  });

  const main = () => page.locator('main');
  const button = (name: string) => page.getByRole('button', { name, exact: true });
  const budget = () => page.getByLabel('Monthly debt budget');
  const attackOrder = () => page.locator('.prune-attack-item .prune-card-name').allTextContents();
  const text = async (selector: string) => (await page.locator(selector).innerText()).replace(/\s+/g, ' ');

  async function openPrune() {
    await page.goto(`${PAGE_ORIGIN}/index.html`);
    await page.locator('.nav-item', { hasText: 'Prune' }).click();
    await page.getByRole('heading', { name: 'Prune', level: 1 }).waitFor();
  }

  // Per card: every bill paying into it, what they paid each month, when the
  // projection first shows it owing nothing, and the interest it charged
  // (what the bills paid beyond the fall in what is owed; nothing else pays
  // into these cards).
  function fromProjection(projection: Projection, bills: readonly Bill[], card: Account) {
    const paying = bills.filter((b) => b.pay_to_account_id === card.id).map((b) => String(b.id));
    let owed = card.current_balance;
    let interest = 0;
    let payoff: string | null = null;
    const paid: Record<string, number> = {};
    for (const m of Object.values(projection.months)) {
      const month = paying.reduce((sum, id) => sum + (m.bills_applied[id] ?? 0), 0);
      const now = Math.max(0, -(m.account_balances[String(card.id)] ?? 0));
      interest += now - (owed - month);
      if (payoff === null && now < 0.005) payoff = m.month;
      owed = now;
      paid[m.month] = month;
    }
    return { paying, paid, payoff, interest };
  }

  it('counts every bill paying into a card in what it is paid and in the starting budget', async () => {
    await openPrune();
    // Store Card's fixed 75 and the two other bills' 65.
    const sc = main().locator('.prune-debt-card', { hasText: 'Store Card' });
    await expect.poll(() => sc.innerText()).toMatch(/27\.9% APR · \$140\.00\/mo/);
    expect(await budget().inputValue()).toBe('247.01');
    expect(await attackOrder()).toEqual(['Store Card', 'Mastercard']);
  });

  it('the preview\'s figures are the projection\'s once the plan is applied, and the plan pays the budget', async () => {
    await budget().fill('500');
    await button('Preview').click();
    await page.getByRole('heading', { name: 'Payoff timeline' }).waitFor();
    preview = await api.post<StrategyPlan>('/strategy/preview', { attack_order: [storeCard.id, mastercard.id], monthly_budget: 500 });
    expect(preview.attack_order.map((c) => c.min_payment)).toEqual([140, 107.01]);
    expect((await text('.prune-timeline-cards')).includes('$860.25 · $140.00/mo min')).toBe(true);
    // Store Card's own bill carries 500 less Mastercard's 107.01 and its two other bills' 65.
    expect(preview.schedule_entries[0]).toMatchObject({ amount: 327.99, label: 'Prune: attack payment' });

    await button('Apply strategy').click();
    await expect.poll(() => page.locator('.toast').innerText()).toBe('✓\nStrategy applied — charts updated');
    const applied = (await api.get<{ monthly_budget: number }>('/strategy'))!;
    expect(applied.monthly_budget).toBe(500);

    const projection = await api.post<Projection>('/projection', {});
    const bills = await api.bills();
    const mc = fromProjection(projection, bills, mastercard);
    const sc = fromProjection(projection, bills, storeCard);
    expect(sc.paying).toHaveLength(3);
    expect([sc.payoff, mc.payoff]).toEqual(preview.attack_order.map((c) => c.payoff_month));
    expect(preview.debt_free_month).toBe(mc.payoff! > sc.payoff! ? mc.payoff : sc.payoff);
    expect(preview.total_interest).toBeCloseTo(mc.interest + sc.interest, 2);
    // Each month until the last card is paid off the plan pays the budget
    // into the cards, but for the month each is cleared (its payment is then
    // what it still owes).
    const before = Object.keys(mc.paid).filter((m) => m < preview.debt_free_month! && m !== sc.payoff);
    expect(before.length).toBeGreaterThan(3);
    for (const m of before) expect(mc.paid[m] + sc.paid[m], m).toBeCloseTo(500, 2);
  });

  it('after Apply every date on the page is the projection\'s, and Re-apply waits for a change', async () => {
    const projection = await api.post<Projection>('/projection', {});
    const bills = await api.bills();
    const long = (key: string) => monthLong(key);
    const mc = fromProjection(projection, bills, mastercard);
    const sc = fromProjection(projection, bills, storeCard);
    const pace = (name: string) => main().locator('.prune-debt-card', { hasText: name }).locator('.prune-pace');
    await expect.poll(() => pace('Mastercard').innerText()).toMatch(new RegExp(`^At current pace: ${long(mc.payoff!)} \\(\\d+ mo\\)$`));
    expect(await pace('Store Card').innerText()).toMatch(new RegExp(`^At current pace: ${long(sc.payoff!)} \\(\\d+ mo\\)$`));
    await expect.poll(() => page.locator('.prune-timeline-card .prune-payoff strong').allTextContents())
      .toEqual([long(sc.payoff!), long(mc.payoff!)]);
    expect(await text('.prune-note')).toMatch(new RegExp(`Projected debt-free: ${long(preview.debt_free_month!)}\\.$`));
    expect(await button('Re-apply strategy').isDisabled()).toBe(true);

    // Reopened: the stored plan's order and budget; its preview changes nothing.
    await openPrune();
    await expect.poll(() => budget().inputValue()).toBe('500');
    expect(await attackOrder()).toEqual(['Store Card', 'Mastercard']);
    await button('Preview').click();
    await page.getByText('This preview is the plan already applied.').waitFor();
    expect(await button('Re-apply strategy').isDisabled()).toBe(true);
    await budget().fill('520');
    await button('Preview').click();
    await page.getByRole('heading', { name: 'Payoff timeline' }).waitFor();
    await expect.poll(() => button('Re-apply strategy').isDisabled()).toBe(false);
  });

  it('another change that moves the payoff moves the debt-free month with it', async () => {
    // A transfer clears Mastercard in May 2027, long before the plan would.
    await api.post('/one_time_transfers', {
      label: 'Bonus to Mastercard', amount: 5000, planned_month: '2027-05-01',
      from_account_id: data.accounts['Everyday Checking'].id, to_account_id: mastercard.id,
    });
    await openPrune();
    const projection = await api.post<Projection>('/projection', {});
    const bills = await api.bills();
    const last = [mastercard, storeCard].map((c) => fromProjection(projection, bills, c).payoff!).sort().at(-1)!;
    expect(last < preview.debt_free_month!).toBe(true);
    await expect.poll(() => text('.prune-note')).toMatch(new RegExp(`Projected debt-free: ${monthLong(last)}\\.$`));
    expect(pageErrors).toEqual([]);
  });
});

function monthLong(key: string): string {
  return new Date(Number(key.slice(0, 4)), Number(key.slice(5, 7)) - 1, 1).toLocaleString('en-US', { month: 'long', year: 'numeric' });
}
