// The Prune view in headless Chromium against tillora-server on a realistic
// household (two cards can be planned: Mastercard, paid by its minimum, and
// Store Card, paid a fixed 75; Visa Rewards is paid in full and cannot).
// Today is 2027-03-15 for the server and the page. Screenshots go to
// <build>/e2e-artifacts/strategy-spring.png and -night.png.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Account, Projection, ScheduleEntry, StrategyConfig } from '../src/answers';
import { formatMoney } from '../src/format/money';
import { seedRealistic, type Backend, type RealisticData } from './backend';
import { buildDir, PAGE_ORIGIN } from './server';
import { expectPicture } from './picture';
import { startSession, type Session } from './session';

const today = '2027-03-15';
const artifacts = path.join(buildDir(), 'e2e-artifacts');

const navEntry = (page: Page, label: string) => page.locator('.nav-item', { hasText: label });

describe('Prune on a realistic household', () => {
  let session: Session;
  let page: Page;
  let api: Backend;
  let data: RealisticData;
  let mastercard: Account;
  let storeCard: Account;
  let mastercardBill: number;
  let storeCardBill: number;
  let pageErrors: string[];

  beforeAll(async () => {
    mkdirSync(artifacts, { recursive: true });
    session = await startSession('prune', {
      today,
      seed: async (backend) => {
        data = await seedRealistic(backend, today);
      },
    });
    ({ api, page, pageErrors } = session);
    mastercard = data.accounts['Mastercard'];
    storeCard = data.accounts['Store Card'];
    mastercardBill = data.bills.find((b) => b.label === 'Mastercard payment')!.id;
    storeCardBill = data.bills.find((b) => b.label === 'Store Card payment')!.id;
  });

  afterAll(async () => {
    await session?.close();
  });

  async function openPrune() {
    await page.goto(`${PAGE_ORIGIN}/index.html`);
    await navEntry(page, 'Prune').click();
    await page.getByRole('heading', { name: 'Prune', level: 1 }).waitFor();
  }

  const main = () => page.locator('main');
  const attackOrder = () => page.locator('.prune-attack-item .prune-card-name').allTextContents();
  const recommendedOrder = () => page.locator('.prune-recommended .prune-card-name').allTextContents();
  const button = (name: string) => page.getByRole('button', { name, exact: true });
  const timeline = () => page.getByRole('heading', { name: 'Payoff timeline' });
  const budget = () => page.getByLabel('Monthly debt budget');
  const toast = () => page.locator('.toast');
  const pruneRows = async () =>
    (await api.get<ScheduleEntry[]>('/bill_schedule/all')).filter((e) => e.source === 'prune');

  async function preview() {
    await button('Preview').click();
    await timeline().waitFor();
  }

  // Focus a row's handle, lift it with Space, move it with the arrow key and
  // drop it with Space; each key waits for the list's spoken answer to the
  // one before, since the list measures its rows once a drag has begun.
  async function keyboardMove(row: number, key: 'ArrowDown' | 'ArrowUp') {
    const handle = page.getByRole('button', { name: 'Drag to reorder' }).nth(row);
    const spoken = page.locator('[id^="DndLiveRegion"]');
    await handle.focus();
    await page.keyboard.press('Space');
    await expect.poll(() => handle.getAttribute('aria-pressed')).toBe('true');
    await expect.poll(() => spoken.textContent()).toMatch(/item \d+/);
    const lifted = /item (\d+)/.exec((await spoken.textContent())!)![1];
    await page.keyboard.press(key);
    await expect.poll(() => spoken.textContent()).toMatch(new RegExp(`^Draggable item ${lifted} was moved over droppable area (?!${lifted}\\b)\\d+`));
    await page.keyboard.press('Space');
    await expect.poll(() => spoken.textContent()).toMatch(/was dropped over/);
  }

  it('lists each card with its pace, the recommendation with its reasons, and the smallest balance first', async () => {
    await openPrune();
    const mc = main().locator('.prune-debt-card', { hasText: 'Mastercard' });
    // The pace is the forecast's own: the minimum payment falls with the
    // balance, so Mastercard takes until March 2038 (a flat 107.01 would
    // suggest October 2031); Store Card is clear in April 2028.
    await expect.poll(() => mc.innerText()).toMatch(/\$3,480\.00\s+24\.9% APR · \$107\.01\/mo\s+At current pace: March 2038 \(132 mo\)/);
    const sc = main().locator('.prune-debt-card', { hasText: 'Store Card' });
    expect(await sc.innerText()).toMatch(/\$860\.25\s+27\.9% APR · \$75\.00\/mo\s+At current pace: April 2028 \(13 mo\)/);
    expect(await main().locator('.prune-debt-card').count()).toBe(2);

    // Visa Rewards is left out, and says why.
    expect((await main().locator('.prune-left-out li').allInnerTexts())).toEqual(['Visa Rewards: paid in full each month — nothing to pay down']);
    // With the budget at the cards' minimums both orders finish in the same
    // month by the planner's previews, so the list order (largest balance
    // first) is recommended.
    await expect.poll(recommendedOrder).toEqual(['Mastercard', 'Store Card']);
    // Mastercard's balance-to-payment ratio (32.5) is worse than Store Card's (11.5): not said to be the best.
    expect(await page.locator('.prune-reason').allTextContents()).toEqual([
      'first in the order that gets you debt-free soonest',
      'attacked last — will receive the full cascaded budget',
    ]);
    // The back end's default budget: the cards' minimums it counts.
    await expect.poll(() => budget().inputValue()).toBe('182.01');
    expect(await attackOrder()).toEqual(['Store Card', 'Mastercard']);
    expect(await button('↺ Reset to recommended order').count()).toBe(1);
    expect(await button('Apply strategy').isDisabled()).toBe(true);
    await page.getByText('Click Preview first to see your payoff timeline.').waitFor();
    expect(await button('Clear strategy').count()).toBe(0);

    await page.getByRole('button', { name: '? How this works' }).click();
    const help = await page.locator('.help-body p').allTextContents();
    expect(help).toHaveLength(3);
    expect(help[0]).toMatch(/^Prune builds a debt payoff cascade — each month/);
    expect(help[1]).toMatch(/^Set your monthly debt budget — the total for all cards, starting at their minimums; anything\s+above the minimums speeds up payoff\./);
    expect(help[2]).toBe('Click Apply strategy to write the cascade into your forecast. The projection will update immediately to show new payoff dates.');
  });

  it('previews with an empty budget as null, shows the payoff timeline and stores nothing', async () => {
    await budget().fill('');
    const request = page.waitForRequest((r) => r.url().endsWith('/strategy/preview'));
    await preview();
    expect((await request).postDataJSON()).toEqual({ attack_order: [storeCard.id, mastercard.id], monthly_budget: null });

    const shown = page.locator('.prune-timeline');
    expect(await shown.locator('.badge').innerText()).toBe('Debt-free December 2029');
    const rows = await shown.locator('.prune-timeline-card').allInnerTexts();
    expect(rows.map((r) => r.replace(/\s+/g, ' '))).toEqual([
      '1 Store Card $860.25 · $75.00/mo min April 2028 (13 mo)',
      '2 Mastercard $3,480.00 · $107.01/mo min December 2029 (33 mo)',
    ]);
    // The back end budgets the cards' minimum payments, and holds Mastercard's
    // at this month's 107.01 so the budget is paid each month.
    expect((await shown.locator('.prune-totals').innerText()).replace(/\s+/g, ' ')).toMatch(
      /^Monthly budget \$182\.01 Total interest \$[\d,]+\.\d\d Debt-free December 2029$/,
    );
    await shown.getByText('Payment schedule changes (3)').click();
    expect(await shown.locator('.prune-changes li').first().innerText()).toMatch(/^Starting March 2027\s+\$75\.00\s+Prune: attack payment$/);

    expect(await button('Apply strategy').isDisabled()).toBe(false);
    expect(await pruneRows()).toEqual([]);
    expect(await api.get('/strategy')).toBeNull();
  });

  it('a keyboard reorder drops the shown result and disables Apply; the reset brings back the recommendation', async () => {
    await keyboardMove(0, 'ArrowDown');
    await expect.poll(attackOrder).toEqual(['Mastercard', 'Store Card']);
    expect(await timeline().count()).toBe(0);
    expect(await button('Apply strategy').isDisabled()).toBe(true);
    await page.getByText('Click Preview first to see your payoff timeline.').waitFor();
    // The order is now the recommended one.
    expect(await button('↺ Reset to recommended order').count()).toBe(0);

    await preview();
    await keyboardMove(1, 'ArrowUp');
    await expect.poll(attackOrder).toEqual(['Store Card', 'Mastercard']);
    expect(await timeline().count()).toBe(0);
    expect(await button('Apply strategy').isDisabled()).toBe(true);

    await preview();
    await button('↺ Reset to recommended order').click();
    expect(await attackOrder()).toEqual(['Mastercard', 'Store Card']);
    expect(await timeline().count()).toBe(0);
    expect(await button('↺ Reset to recommended order').count()).toBe(0);

    // The pointer moves a card as well: the first row's handle dropped on the second row.
    const from = (await page.getByRole('button', { name: 'Drag to reorder' }).first().boundingBox())!;
    const to = (await page.locator('.prune-attack-item').nth(1).boundingBox())!;
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + from.width / 2, to.y + to.height / 2 + 8, { steps: 12 });
    await page.mouse.up();
    await expect.poll(attackOrder).toEqual(['Store Card', 'Mastercard']);
    // For a moment after a drop the sortable list swallows clicks (the one a
    // drag's release would make); the reset is clicked until it takes, so the
    // next journeys start from the recommended order.
    const reset = button('↺ Reset to recommended order');
    await expect
      .poll(async () => {
        if ((await reset.count()) > 0) await reset.click();
        return attackOrder();
      })
      .toEqual(['Mastercard', 'Store Card']);
  });

  it('refuses 0 and a budget below the minimum payments beside the field, naming the minimum, and sends nothing', async () => {
    let sent = 0;
    const count = (r: { url: () => string }) => { if (r.url().endsWith('/strategy/preview')) sent++; };
    page.on('request', count);
    const field = page.locator('.field', { has: budget() });
    for (const typed of ['0', '10', '182']) {
      await budget().fill(typed);
      await expect.poll(() => field.locator('.field-error').innerText()).toBe(
        "Enter at least $182.01, the cards' combined minimum payments",
      );
      expect(await button('Preview').isDisabled()).toBe(true);
    }
    await budget().fill('');
    await expect.poll(() => field.locator('.field-hint').innerText()).toBe(
      "Left empty, the plan pays the cards' minimum payments, $182.01 a month",
    );
    page.off('request', count);
    expect(sent).toBe(0);
    expect(await timeline().count()).toBe(0);
    expect(await button('Apply strategy').isDisabled()).toBe(true);
    expect(await pruneRows()).toEqual([]);
  });

  it('a changed budget drops the shown preview; Apply sends only what was previewed', async () => {
    await budget().fill('500');
    await preview();
    await budget().fill('2500');
    expect(await timeline().count()).toBe(0);
    expect(await button('Apply strategy').isDisabled()).toBe(true);
    await budget().fill('500');
    await preview();
    expect(await button('Apply strategy').isDisabled()).toBe(false);
  });

  it('keeps the person\'s own scheduled payment through Apply and Clear', async () => {
    const own = await api.post<ScheduleEntry>('/bill_schedule', { bill_id: mastercardBill, effective_month: '2027-09', amount: 300 });
    const ownRows = async () => (await api.get<ScheduleEntry[]>('/bill_schedule/all')).filter((e) => e.source !== 'prune');
    const before = await ownRows();
    await api.post('/strategy/apply', { attack_order: [mastercard.id, storeCard.id], monthly_budget: 500 });
    expect(await ownRows()).toEqual(before);
    // September pays the plan's amount, for that month only, and the plan goes on from October.
    const september = (await pruneRows()).filter((r) => r.bill_id === mastercardBill && r.effective_month === '2027-09-01');
    expect(september).toEqual([expect.objectContaining({ amount: 425, one_month: 1 })]);
    let projection = await api.post<Projection>('/projection', {});
    expect(projection.months['2027-09-01'].bills_applied[String(mastercardBill)]).toBe(425);
    await api.del('/strategy');
    expect(await ownRows()).toEqual(before);
    expect(await pruneRows()).toEqual([]);
    projection = await api.post<Projection>('/projection', {});
    expect(projection.months['2027-09-01'].bills_applied[String(mastercardBill)]).toBe(300);
    await api.del(`/bill_schedule/${own.id}`);
  });

  it('applies the plan: banner, note, stored schedule rows and configuration, and the projection follows', async () => {
    const sent = page.waitForRequest((r) => r.url().endsWith('/strategy/apply'));
    await button('Apply strategy').click();
    expect((await sent).postDataJSON()).toEqual({ attack_order: [mastercard.id, storeCard.id], monthly_budget: 500 });
    await expect.poll(() => toast().innerText()).toBe('✓\nStrategy applied — charts updated');

    await page.getByText(
      'A payoff strategy is active — the projection reflects the cascade payments below. Change the order or budget and re-apply to update it.',
    ).waitFor();
    const config = (await api.get<StrategyConfig>('/strategy'))!;
    expect(config).toMatchObject({ attack_order: [mastercard.id, storeCard.id], monthly_budget: 500, applied_at: today });
    expect(config.debt_free_month).toMatch(/^20\d\d-\d\d-01$/);
    expect((await page.locator('.prune-note').innerText()).replace(/\s+/g, ' ')).toBe(
      'Strategy active. 2 payment changes take effect starting March 2027. Navigate to that month in Cash Flow to see ' +
        `the cascade. Projected debt-free: ${monthLong(config.debt_free_month!)}.`,
    );
    expect(await button('Re-apply strategy').count()).toBe(1);
    // The timeline's payoff months after Apply are the projection's own.
    const applied = await api.post<Projection>('/projection', {});
    const paidIn = (id: number) =>
      monthLong(Object.values(applied.months).find((m) => (m.account_balances[String(id)] ?? -1) > -0.005)!.month);
    await expect.poll(async () => (await page.locator('.prune-timeline-card .prune-payoff strong').allTextContents()))
      .toEqual([paidIn(mastercard.id), paidIn(storeCard.id)]);
    expect(await button('Clear strategy').count()).toBe(1);

    // Mastercard is attacked with what Store Card's 75 leaves; once Store
    // Card is paid off its 75 rolls onto Mastercard.
    const rows = await pruneRows();
    expect(rows.map((r) => [r.bill_id, r.effective_month, r.amount, r.label])).toEqual(
      expect.arrayContaining([[mastercardBill, '2027-03-01', 425, 'Prune: attack payment']]),
    );
    expect(rows).toHaveLength(2);
    expect(rows.find((r) => r.effective_month !== '2027-03-01')).toMatchObject({ amount: 500, label: 'Cascade: Mastercard paid off' });

    const projection = await api.post<Projection>('/projection', {});
    expect(projection.months['2027-03-01'].bills_applied[String(mastercardBill)]).toBe(425);
    expect(projection.months['2027-03-01'].bills_applied[String(storeCardBill)]).toBe(75);

    // What the picture must show: the theme, its page colour and the plan's
    // own payoff months, as above.
    await expectPicture(page, 'spring', pageErrors);
    await page.setViewportSize({ width: 1280, height: 2000 });
    await page.evaluate(() => document.fonts.ready);
    writeFileSync(path.join(artifacts, 'strategy-spring.png'), await page.screenshot());
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  // Switched on by itself once the Bills and Cash Flow views exist.
  it('the applied plan\'s payments carry the "Prune plan" chip in Bills and Cash Flow', async ({ skip }) => {
    await expectPruneChips(true, skip);
  });

  it('opens on an applied plan with its banner and debt-free month; the clear removes the plan', async () => {
    await openPrune();
    const config = (await api.get<StrategyConfig>('/strategy'))!;
    await page.locator('.prune-banner').waitFor();
    expect((await page.locator('.prune-note').innerText()).replace(/\s+/g, ' ')).toBe(
      'Strategy active. 2 payment changes take effect starting March 2027. Navigate to that month in Cash Flow to see ' +
        `the cascade. Projected debt-free: ${monthLong(config.debt_free_month!)}.`,
    );
    expect(await button('Re-apply strategy').isDisabled()).toBe(true);
    // The stored plan's order and budget are shown, not the starting ones.
    await expect.poll(() => budget().inputValue()).toBe('500');
    expect(await attackOrder()).toEqual(['Mastercard', 'Store Card']);

    await page.evaluate(() => localStorage.setItem('tillora_theme', 'night'));
    await openPrune();
    await preview();
    // The night picture: the theme, its page colour, the stored plan's order
    // and its timeline with a payoff month for each card.
    await expectPicture(page, 'night', pageErrors);
    expect(await attackOrder()).toEqual(['Mastercard', 'Store Card']);
    expect(await page.locator('.prune-timeline-card .prune-payoff strong').allTextContents())
      .toEqual([expect.stringMatching(/^[A-Z][a-z]+ \d{4}$/), expect.stringMatching(/^[A-Z][a-z]+ \d{4}$/)]);
    await page.setViewportSize({ width: 1280, height: 2000 });
    await page.evaluate(() => document.fonts.ready);
    writeFileSync(path.join(artifacts, 'strategy-night.png'), await page.screenshot());
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.evaluate(() => localStorage.removeItem('tillora_theme'));

    // Clear asks first, naming what goes; Cancel keeps the plan.
    await button('Clear strategy').click();
    const dialog = page.getByRole('alertdialog');
    await dialog.locator('li').first().waitFor();
    // One line for every payment it removes, each with its amount.
    const stored = (await pruneRows()).filter((e) => e.effective_month >= '2027-03-01');
    expect(stored).toHaveLength(2);
    const amountOf = (month: string) => formatMoney(stored.find((e) => e.effective_month === month)!.amount);
    expect(await dialog.locator('li').allTextContents()).toEqual([
      `${amountOf('2027-03-01')} on Mastercard payment from March 2027`,
      `${amountOf('2028-01-01')} on Store Card payment from January 2028`,
      "the applied plan's order and budget",
    ]);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await api.get('/strategy')).not.toBeNull();
    await button('Clear strategy').click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Clear strategy' }).click();
    await expect.poll(() => toast().innerText()).toBe('✓\nStrategy cleared');
    expect(await page.locator('.prune-banner').count()).toBe(0);
    expect(await page.locator('.prune-note').count()).toBe(0);
    expect(await timeline().count()).toBe(0);
    expect(await button('Clear strategy').count()).toBe(0);
    expect(await button('Apply strategy').isDisabled()).toBe(true);
    expect(await pruneRows()).toEqual([]);
    expect(await api.get('/strategy')).toBeNull();
    const projection = await api.post<Projection>('/projection', {});
    expect(projection.months['2027-03-01'].bills_applied[String(mastercardBill)]).toBeCloseTo(107.01, 2);
  });

  it('after the clear no payment carries the "Prune plan" chip in Bills and Cash Flow', async ({ skip }) => {
    await expectPruneChips(false, skip);
  });

  it('stores a typed budget as typed: 0 and a short budget are refused, a valid one is what GET /strategy reads back', async () => {
    await openPrune();
    await expect.poll(() => budget().inputValue()).toBe('182.01');
    const field = page.locator('.field', { has: budget() });
    for (const typed of ['0', '182']) {
      await budget().fill(typed);
      await expect.poll(() => field.locator('.field-error').count()).toBe(1);
      expect(await button('Preview').isDisabled()).toBe(true);
    }
    await budget().fill('250.55');
    expect(await field.locator('.field-error').count()).toBe(0);
    const asked = page.waitForRequest((r) => r.url().endsWith('/strategy/preview') && r.postDataJSON().monthly_budget !== null);
    await preview();
    expect((await asked).postDataJSON().monthly_budget).toBe(250.55);
    const sent = page.waitForRequest((r) => r.url().endsWith('/strategy/apply'));
    await button('Apply strategy').click();
    expect((await sent).postDataJSON().monthly_budget).toBe(250.55);
    await expect.poll(() => toast().innerText()).toBe('✓\nStrategy applied — charts updated');
    expect(await api.get<StrategyConfig>('/strategy')).toMatchObject({ monthly_budget: 250.55 });
    const projection = await api.post<Projection>('/projection', {});
    const paid = projection.months['2027-04-01'].bills_applied;
    expect((paid[String(mastercardBill)] ?? 0) + (paid[String(storeCardBill)] ?? 0)).toBeCloseTo(250.55, 2);
    await api.del('/strategy');
  });

  it('without a card that owes something, says so', async () => {
    for (const card of [mastercard, storeCard]) await api.patch(`/accounts/${card.id}`, { current_balance: 0 });
    await openPrune();
    await page.getByText('No active credit cards with payment bills found.').waitFor();
    await page.getByText('Add a bill with a CC as the payment target on the Bills page first.').waitFor();
    expect(await button('Preview').count()).toBe(0);
    expect(pageErrors).toEqual([]);
  });

  // Bills: Mastercard's payment bill is marked "↑ scheduled" and its panel
  // lists the plan's rows with the chip; Cash Flow: this month's Mastercard
  // payment carries the chip. After a clear, neither shows it.
  async function expectPruneChips(present: boolean, skip: (note?: string) => void) {
    await page.goto(`${PAGE_ORIGIN}/index.html`);
    await navEntry(page, 'Bills').click();
    if ((await main().evaluate((e) => e.childElementCount)) === 0) skip('the Bills view is not built on this branch');
    const billRow = page.getByRole('row', { name: /Mastercard payment/ });
    await billRow.waitFor();
    if (present) {
      await billRow.getByText('↑ scheduled').click();
      const panel = page.getByRole('dialog', { name: 'Scheduled payment changes — Mastercard payment' });
      await panel.getByText('Starting March 2027').waitFor();
      expect(await panel.getByText('Prune plan').count()).toBeGreaterThan(0);
      await panel.getByRole('button', { name: 'Close' }).click();
    } else {
      expect(await billRow.getByText('↑ scheduled').count()).toBe(0);
    }

    // The checklist shows before the schedule entries that carry the chips
    // arrive; the chips are counted once those entries are on the page.
    const schedules = page.waitForResponse((r) => r.url().endsWith('/bill_schedule/all') && r.request().method() === 'GET');
    schedules.catch(() => undefined);
    await navEntry(page, 'Cash Flow').click();
    if ((await main().evaluate((e) => e.childElementCount)) === 0) skip('the Cash Flow view is not built on this branch');
    await main().getByText('Mastercard payment').first().waitFor();
    await schedules;
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    const chip = main().locator('[title^="This amount comes from a schedule entry starting 2027-03"]', { hasText: 'Prune plan' });
    expect(await chip.count()).toBe(present ? 1 : 0);
    expect(await main().getByText('Prune plan').count()).toBe(present ? 1 : 0);
  }
});

function monthLong(key: string): string {
  return new Date(Number(key.slice(0, 4)), Number(key.slice(5, 7)) - 1, 1).toLocaleString('en-US', { month: 'long', year: 'numeric' });
}
