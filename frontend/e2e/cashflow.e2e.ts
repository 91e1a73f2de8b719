// Cash Flow in headless Chromium against tillora-server, on a fixed day
// (15 March 2027) so month arithmetic is reproducible: the checklist of a
// realistic household with its screenshots in both themes, ticking and the
// completion locks, sorting and the summary card, every editor, and the card
// payments of a household small enough to follow by hand.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { IncomeStream, Projection, ScheduleEntry, ThisMonth } from '../src/answers';
import { seedRealistic, type RealisticData } from './backend';
import { buildDir, PAGE_ORIGIN } from './server';
import { expectPicture } from './picture';
import { startSession, type Session } from './session';

const TODAY = '2027-03-15';
const artifacts = path.join(buildDir(), 'e2e-artifacts');

const session = (name: string) => startSession(`cashflow-${name}`, { today: TODAY });

// The page, opened on Cash Flow with the month's checklist drawn.
async function openCashFlow(page: Page) {
  await page.goto(`${PAGE_ORIGIN}/index.html`);
  await page.locator('.nav-item', { hasText: 'Cash Flow' }).click();
  await page.locator('.cf-section').first().waitFor();
}

// The store's projection follows every change on the page; a change made
// here waits for it, so the future months' rules see the new forecast.
// Only a request sent once the action began counts: one already in flight
// carries the forecast from before the change.
async function withProjection(page: Page, action: () => Promise<void>) {
  const requested = page.waitForRequest((r) => r.url().endsWith('/projection') && r.method() === 'POST');
  await action();
  await (await requested).response();
}

const month = (s: Page) => ({
  select: s.getByRole('combobox', { name: 'Month' }),
  year: s.getByRole('combobox', { name: 'Year' }),
});

const exactly = (text: string) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
// The row whose label is exactly `label`.
const row = (page: Page, label: string | RegExp) =>
  page.locator('.cf-row').filter({ has: page.locator('.cf-label', { hasText: typeof label === 'string' ? exactly(label) : label }) });
const section = (page: Page, title: string) => page.getByRole('region', { name: title, exact: true });
const panel = (page: Page) => page.getByRole('dialog');
const strip = (page: Page) => page.locator('.cf-strip');
const summaryValue = (page: Page, label: string) =>
  page.locator('.cf-sum-row').filter({ has: page.locator('.cf-sum-label', { hasText: label }) }).locator('.cf-sum-value');
const toast = (page: Page) => page.locator('.toast-message');

async function shownMonthIs(page: Page, monthName: string, year: string) {
  await expect.poll(async () => [
    await month(page).select.locator('option:checked').textContent(),
    await month(page).year.inputValue(),
  ]).toEqual([monthName, year]);
  await page.locator('.cf-loading').waitFor({ state: 'detached' });
}

// The summary's rows, signed by their marks, from the starting balance; and
// the closing they must add up to.
async function summaryTotals(page: Page): Promise<{ rows: number; closing: number }> {
  const read = (text: string) => Number(text.replace('−', '-').replace(/[$,]/g, ''));
  let rows = 0;
  let closing = Number.NaN;
  for (const r of await page.locator('.cf-sum-row').all()) {
    const label = (await r.locator('.cf-sum-label').textContent()) ?? '';
    const value = read((await r.locator('.cf-sum-value').textContent()) ?? '');
    if (label === 'Starting balance') rows += value;
    else if (label.startsWith('+')) rows += value;
    else if (label.startsWith('−')) rows -= value;
    else if (label === 'Projected closing') closing = value;
  }
  return { rows: Math.round(rows * 100) / 100, closing };
}

// What the note under the closing says the rounded rows leave: positive
// when they come to less than the closing.
async function roundingNote(page: Page): Promise<number> {
  const note = page.locator('.cf-sum-note', { hasText: 'fractions of a cent' });
  if ((await note.count()) === 0) return 0;
  const m = /come to \$([\d,.]+) (less|more) than this closing/.exec((await note.textContent()) ?? '');
  if (!m) throw new Error('unreadable rounding note');
  return (m[2] === 'less' ? 1 : -1) * Number(m[1].replace(/,/g, ''));
}

const usd = (n: number) => new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' }).format(n).replace('-', '−');

async function labels(list: Locator): Promise<string[]> {
  return list.locator('.cf-label').allTextContents();
}

describe('Cash Flow of a realistic household', () => {
  let s: Session;
  let seed: RealisticData;

  beforeAll(async () => {
    mkdirSync(artifacts, { recursive: true });
    s = await session('realistic');
    seed = await seedRealistic(s.api, TODAY);
    await openCashFlow(s.page);
  });

  afterAll(async () => {
    await s?.close();
  });

  it('shows the current month with its strip, sections and summary, in both themes', async () => {
    const { page } = s;
    // What each picture must show: the theme, its page colour, the month with
    // its strip, its sections and the summary's own figures.
    for (const theme of ['spring', 'night'] as const) {
      if (theme === 'night') {
        await page.evaluate(() => localStorage.setItem('tillora_theme', 'night'));
        await openCashFlow(page);
      }
      await shownMonthIs(page, 'March', '2027');
      expect(await page.locator('.cf-title').textContent()).toBe('Cash Flow');
      expect(await strip(page).textContent()).toMatch(/^0 of \d+ settled\+\$[\d,.]+ · −\$[\d,.]+ pending$/);
      expect(await page.locator('.cf-section-title').allTextContents()).toEqual([
        'Income', 'One-time income', 'One-time expenses', 'Transfers', 'Bills',
      ]);
      expect(await page.locator('.cf-sum-title').textContent()).toBe('Remaining this month');
      expect(await page.locator('.cf-sum-accounts-button').textContent()).toBe('Everyday Checking ▾');
      expect(await page.locator('.cf-sum-row', { hasText: 'Starting balance' }).locator('.cf-sum-value').textContent())
        .toBe('$4,218.37');
      await expectPicture(page, theme, s.pageErrors);
      await page.evaluate(() => document.fonts.ready);
      writeFileSync(path.join(artifacts, `cashflow-${theme}.png`), await page.screenshot());
    }
    await page.evaluate(() => localStorage.removeItem('tillora_theme'));
  });

  it('steps months and years, wraps across years, stays within the year range and returns to today', async () => {
    const { page } = s;
    const settings = await s.api.get<{ projection_end_year: number }>('/settings');
    const years = await month(page).year.locator('option').allTextContents();
    expect([years[0], years[years.length - 1], years.length]).toEqual([
      String(settings.projection_end_year), '2000', settings.projection_end_year - 2000 + 1,
    ]);
    await page.getByRole('button', { name: 'Next month' }).click();
    await shownMonthIs(page, 'April', '2027');
    await page.getByRole('button', { name: 'Next year' }).click();
    await shownMonthIs(page, 'April', '2028');
    await month(page).select.selectOption({ label: 'January' });
    await page.getByRole('button', { name: 'Previous month' }).click();
    await shownMonthIs(page, 'December', '2027');
    await month(page).year.selectOption('2000');
    await month(page).select.selectOption({ label: 'January' });
    await shownMonthIs(page, 'January', '2000');
    await page.getByRole('button', { name: 'Previous month' }).click();
    await page.getByRole('button', { name: 'Previous year' }).click();
    await shownMonthIs(page, 'January', '2000');
    expect(await strip(page).textContent()).toBe('◷Historical record for January 2000');
    await page.getByRole('button', { name: 'Today' }).click();
    await shownMonthIs(page, 'March', '2027');
  });

  it('ticks an item off in the current month and takes it back', async () => {
    const { page } = s;
    const before = await strip(page).textContent();
    const mortgage = row(page, 'Mortgage');
    // Each tick is named with its item, so a list of buttons tells them apart.
    await mortgage.getByRole('button', { name: 'Mark complete: Mortgage', exact: true }).click();
    await mortgage.getByRole('button', { name: 'Mark incomplete' }).waitFor();
    expect(await strip(page).textContent()).toMatch(/^1 of \d+ settled/);
    expect(await section(page, 'Bills').locator('.cf-section-progress').textContent()).toMatch(/^\d+ of \d+ pending$/);
    const march = await s.api.get<ThisMonth>('/this_month?month=2027-03-01');
    expect(march.bills.find((b) => b.label === 'Mortgage')?.completed).toBe(true);
    await mortgage.getByRole('button', { name: 'Mark incomplete' }).click();
    await mortgage.getByRole('button', { name: 'Mark complete' }).waitFor();
    expect(await strip(page).textContent()).toBe(before);
  });

  it('asks before completing an item early next month, then marks it "Early"', async () => {
    const { page } = s;
    await page.getByRole('button', { name: 'Next month' }).click();
    await shownMonthIs(page, 'April', '2027');
    expect(await strip(page).textContent()).toBe('🌸Forecast for April 2027 — click any event to edit');
    expect(await page.locator('.cf-lockbar').count()).toBe(0);
    const refund = row(page, 'Tax Refund');
    await refund.getByRole('button', { name: 'Mark as already received' }).click();
    expect(await refund.locator('.cf-ask span').textContent()).toBe('Mark "Tax Refund" as already received?');
    await refund.getByRole('button', { name: 'Yes' }).click();
    await refund.locator('.badge', { hasText: 'Early' }).waitFor();
    const april = await s.api.get<ThisMonth>('/this_month?month=2027-04-01');
    expect(april.one_time_income.find((i) => i.label === 'Tax Refund')?.completed).toBe(true);
    await refund.getByRole('button', { name: 'Remove early completion' }).click();
    expect(await refund.locator('.cf-ask span').textContent()).toBe('Remove early completion for "Tax Refund"?');
    await refund.getByRole('button', { name: 'Cancel' }).click();
    expect(await refund.locator('.cf-ask').count()).toBe(0);
    expect(await refund.locator('.badge', { hasText: 'Early' }).count()).toBe(1);
  });

  it('locks completions beyond next month until unlocked, for that month only; never ticks the past', async () => {
    const { page } = s;
    await month(page).select.selectOption({ label: 'June' });
    await shownMonthIs(page, 'June', '2027');
    const lockbar = page.locator('.cf-lockbar');
    expect(await lockbar.textContent()).toBe('Checkboxes are locked for months beyond next month.Unlock completions for June 2027');
    expect(await page.locator('.cf-tick').count()).toBe(0);
    expect(await page.locator('.cf-dot').count()).toBeGreaterThan(0);
    await page.getByRole('button', { name: 'Unlock completions for June 2027' }).click();
    expect(await lockbar.textContent()).toBe('Completions unlocked for June 2027 — checkboxes are active.Lock');
    expect(await page.locator('.cf-tick').count()).toBe(await page.locator('.cf-row').count());
    await page.getByRole('button', { name: 'Next month' }).click();
    await shownMonthIs(page, 'July', '2027');
    expect(await page.locator('.cf-tick').count()).toBe(0);
    await page.getByRole('button', { name: 'Previous month' }).click();
    await shownMonthIs(page, 'June', '2027');
    expect(await page.locator('.cf-tick').count()).toBe(0);
    await page.getByRole('button', { name: 'Unlock completions for June 2027' }).click();
    await page.getByRole('button', { name: 'Lock', exact: true }).click();
    expect(await page.locator('.cf-tick').count()).toBe(0);
    await month(page).select.selectOption({ label: 'February' });
    await shownMonthIs(page, 'February', '2027');
    expect(await strip(page).textContent()).toBe('◷Historical record for February 2027');
    expect([await page.locator('.cf-tick').count(), await page.locator('.cf-lockbar').count()]).toEqual([0, 0]);
    // A past month shows what was recorded, not a forecast from today's balances.
    expect(await page.locator('.cf-sum-title').textContent()).toBe('Recorded in February 2027');
    expect(await summaryValue(page, 'Projected closing').count()).toBe(0);
    expect(await summaryValue(page, 'Starting balance').count()).toBe(0);
    expect(await page.locator('.cf-pin').count()).toBe(0);
    await page.getByRole('button', { name: 'Today' }).click();
    await shownMonthIs(page, 'March', '2027');
  });

  it('sorts by name or amount, keeps the choice across a restart, and filters to one-time items', async () => {
    const { page } = s;
    const income = section(page, 'Income');
    const amountSort = page.getByTitle('Sort by amount');
    await amountSort.click();
    expect(await amountSort.textContent()).toBe('$ ↑');
    expect(await page.getByTitle('Sort by name').textContent()).toBe('A-Z ');
    const ascending = await labels(income);
    expect(ascending.slice(0, 4)).toEqual(['Tutoring — Paycheck 1', 'Tutoring — Paycheck 2', 'Tutoring — Paycheck 3', 'Tutoring — Paycheck 4']);
    await amountSort.click();
    expect(await amountSort.textContent()).toBe('$ ↓');
    await openCashFlow(page);
    expect(await page.getByTitle('Sort by amount').textContent()).toBe('$ ↓');
    expect((await labels(section(page, 'Income')))[0]).toBe('Partner Salary');
    await page.getByTitle('Sort by name').click();
    expect(await page.getByTitle('Sort by name').textContent()).toBe('A-Z ↑');

    const filter = page.getByRole('button', { name: 'One-time only' });
    await filter.click();
    expect(await page.locator('.cf-section-title').allTextContents()).toEqual(['One-time income', 'One-time expenses']);
    await page.getByRole('button', { name: 'All events' }).click();
    expect(await page.locator('.cf-section-title').count()).toBe(5);
  });

  it('adds up the chosen accounts in the summary card and keeps the choice', async () => {
    const { page } = s;
    const chooser = page.locator('.cf-sum-accounts-button');
    await chooser.click();
    const boxes = page.locator('.cf-sum-account');
    expect(await boxes.allTextContents()).toEqual([
      'Everyday Checking', 'Joint Checking', 'Emergency Savings', 'Vacation Savings', 'Brokerage', 'Retirement 401k',
      'Car Fund', 'Cash Envelope',
    ]);
    const box = (name: string) => boxes.filter({ hasText: name }).locator('input');
    await box('Everyday Checking').click();
    expect(await box('Everyday Checking').isChecked()).toBe(true);
    await box('Joint Checking').click();
    expect(await chooser.textContent()).toBe('Everyday Checking, Joint Checking ▾');
    expect(await summaryValue(page, 'Starting balance').textContent()).toBe('$6,093.87');
    // The rows add up to the closing for the accounts chosen, with savings alone too.
    await expect.poll(() => summaryTotals(page).then((t) => t.rows - t.closing)).toBe(0);
    await box('Emergency Savings').click();
    await box('Everyday Checking').click();
    await box('Joint Checking').click();
    expect(await chooser.textContent()).toBe('Emergency Savings ▾');
    await expect.poll(() => summaryTotals(page).then((t) => t.rows - t.closing)).toBe(0);
    await box('Everyday Checking').click();
    await box('Joint Checking').click();
    await box('Emergency Savings').click();
    await openCashFlow(page);
    expect(await page.locator('.cf-sum-accounts-button').textContent()).toBe('Everyday Checking, Joint Checking ▾');
    await page.locator('.cf-sum-accounts-button').click();
    await box('Joint Checking').click();
    expect(await page.locator('.cf-sum-accounts-button').textContent()).toBe('Everyday Checking ▾');
    await page.locator('.cf-title').click();
    expect(await page.locator('.cf-sum-accounts-pop').count()).toBe(0);
  });

  it('closes every cash account where the forecast does, to the cent', async () => {
    const { page } = s;
    const cash = (await s.api.accounts()).filter((a) => a.type !== 'credit_card' && a.type !== 'line_of_credit');
    expect(cash).toHaveLength(8);
    await page.locator('.cf-sum-accounts-button').click();
    for (const a of cash.slice(1)) await page.locator('.cf-sum-account').filter({ hasText: a.name }).locator('input').click();
    await page.locator('.cf-title').click();
    const march = (await s.api.post<Projection>('/projection', { end_month: '2027-04' })).months['2027-03-01'];
    const closing = cash.reduce((sum, a) => sum + march.account_balances[String(a.id)]!, 0);
    await expect.poll(() => summaryValue(page, 'Projected closing').textContent()).toBe(usd(closing));
    const totals = await summaryTotals(page);
    expect(Math.round((totals.rows + await roundingNote(page)) * 100)).toBe(Math.round(totals.closing * 100));
    await page.locator('.cf-sum-accounts-button').click();
    for (const a of cash.slice(1)) await page.locator('.cf-sum-account').filter({ hasText: a.name }).locator('input').click();
    await page.locator('.cf-title').click();
  });

  it('pins the summary card in the current month', async () => {
    const { page } = s;
    const pin = page.getByTitle('Pin card — stays visible while you scroll');
    await pin.click();
    const pinned = page.getByTitle('Unpin — let card scroll normally');
    expect(await pinned.textContent()).toBe('Pinned');
    expect(await page.locator('.cf-summary').evaluate((e) => getComputedStyle(e).position)).toBe('sticky');
    await page.locator('main').evaluate((e) => e.scrollTo(0, 900));
    const top = await page.locator('.cf-summary').evaluate((e) => e.getBoundingClientRect().top);
    expect(top).toBeGreaterThanOrEqual(0);
    expect(top).toBeLessThan(40);
    expect(await page.evaluate(() => localStorage.getItem('cashflow_card_pinned'))).toBe('true');
    await pinned.click();
    expect(await page.evaluate(() => localStorage.getItem('cashflow_card_pinned'))).toBe('false');
    await page.locator('main').evaluate((e) => e.scrollTo(0, 0));
  });

  it('edits a bill for this month only, from a month forward, and renames it', async () => {
    const { page } = s;
    const internet = seed.bills.find((b) => b.label === 'Internet')!;
    await row(page, 'Internet').locator('.cf-label').click();
    expect(await panel(page).getByRole('heading').textContent()).toBe('Edit bill');
    expect(await panel(page).locator('.cf-hint').textContent()).toBe(
      'Editing Internet. "This month only" changes just this month. To change this month and every month after, use "From … forward".',
    );
    // The field starts at the amount due in the month shown, as the row has it.
    const amount = panel(page).getByLabel('Amount');
    const due = (await row(page, 'Internet').locator('.cf-amount').textContent())!.replace(/[−$,]/g, '');
    expect(Number(await amount.inputValue())).toBe(Number(due));
    await amount.fill('95');
    await panel(page).getByRole('button', { name: 'This month only' }).click();
    await toast(page).filter({ hasText: 'Changes saved' }).waitFor();
    expect(await panel(page).count()).toBe(0);
    const internetRow = row(page, 'Internet');
    await internetRow.locator('.cf-amount', { hasText: '−$95.00' }).waitFor();
    expect(await internetRow.locator('.cf-chip').getAttribute('title')).toBe(
      "This amount is set for 2027-03 only, not from the bill's usual amount. Other months are unaffected.",
    );
    expect(await internetRow.locator('.chip').textContent()).toBe('Your override');
    let entries = await s.api.get<ScheduleEntry[]>('/bill_schedule/all');
    expect(entries.filter((e) => e.bill_id === internet.id).map((e) => [e.effective_month, e.amount, e.one_month])).toEqual([
      ['2027-03-01', 95, 1],
    ]);

    await month(page).select.selectOption({ label: 'May' });
    await shownMonthIs(page, 'May', '2027');
    await row(page, 'Gym Membership').locator('.cf-label').click();
    await panel(page).getByLabel('Label').fill('Gym & Pool');
    await panel(page).getByLabel('Amount').fill('55');
    await panel(page).getByRole('button', { name: 'From May 2027 forward →' }).click();
    await toast(page).filter({ hasText: 'Changes saved' }).waitFor();
    await row(page, 'Gym & Pool').locator('.cf-amount', { hasText: '−$55.00' }).waitFor();
    const gym = seed.bills.find((b) => b.label === 'Gym Membership')!;
    entries = await s.api.get<ScheduleEntry[]>('/bill_schedule/all');
    expect(entries.filter((e) => e.bill_id === gym.id).map((e) => [e.effective_month, e.amount, e.one_month, e.label])).toEqual([
      ['2027-05-01', 55, 0, null],
    ]);
    expect((await s.api.bills()).find((b) => b.id === gym.id)?.label).toBe('Gym & Pool');
    // Opened again in May, the editor starts at May's amount from the schedule
    // entry, not the bill's usual one, and a blank label is refused.
    await row(page, 'Gym & Pool').locator('.cf-label').click();
    expect(await panel(page).getByLabel('Amount').inputValue()).toBe('55');
    await panel(page).getByLabel('Label').fill(' ');
    expect(await panel(page).locator('.field-error').textContent()).toBe('Enter a label');
    expect(await panel(page).getByRole('button', { name: 'This month only' }).isDisabled()).toBe(true);
    await panel(page).getByRole('button', { name: 'Cancel' }).click();
    expect(await row(page, 'Gym & Pool').locator('.cf-chip').getAttribute('title')).toBe(
      "This amount comes from a schedule entry starting 2027-05, not from the bill's usual amount. It keeps applying until a later entry replaces it.",
    );
  });

  it('shows past months and computed card payments without an editable amount', async () => {
    const { page } = s;
    await month(page).select.selectOption({ label: 'February' });
    await shownMonthIs(page, 'February', '2027');
    await row(page, 'Mortgage').locator('.cf-label').click();
    expect(await panel(page).locator('.cf-hint').textContent()).toBe(
      "Editing Mortgage. Past months can't be changed here — only the label, which applies everywhere.",
    );
    expect(await panel(page).getByLabel('Amount').isDisabled()).toBe(true);
    expect(await panel(page).getByRole('button', { name: /forward/ }).count()).toBe(0);
    await panel(page).getByRole('button', { name: 'Cancel' }).click();

    await page.getByRole('button', { name: 'Today' }).click();
    await shownMonthIs(page, 'March', '2027');
    await row(page, 'Mastercard payment').locator('.cf-label').click();
    expect(await panel(page).locator('.cf-hint').textContent()).toBe(
      "Editing Mastercard payment. This card's payment is computed automatically each month — the amount below can't be edited directly.",
    );
    expect(await panel(page).getByLabel('Amount').isDisabled()).toBe(true);
    expect(await panel(page).locator('.field-hint').textContent()).toBe(
      'Computed automatically — use the ↕ button on the checklist to pay a different amount this month',
    );
    expect(await panel(page).getByRole('button', { name: 'Save changes' }).count()).toBe(1);
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Next month' }).click();
    await shownMonthIs(page, 'April', '2027');
    await row(page, 'Mastercard payment').locator('.cf-label').click();
    expect(await panel(page).getByLabel('Amount').isDisabled()).toBe(false);
    expect(await panel(page).getByRole('button', { name: 'This month only' }).count()).toBe(1);
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Today' }).click();
    await shownMonthIs(page, 'March', '2027');
  });

  it('deletes a bill after asking', async () => {
    const { page } = s;
    await row(page, 'Books').locator('.cf-label').click();
    await panel(page).getByRole('button', { name: 'Delete' }).click();
    const dialog = page.getByRole('alertdialog');
    expect(await dialog.locator('.dialog-message').textContent()).toBe(
      'Delete "Books"? This removes the bill entirely and cannot be undone.',
    );
    await dialog.getByRole('button', { name: 'Confirm' }).click();
    await toast(page).filter({ hasText: 'Deleted' }).waitFor();
    await row(page, 'Books').waitFor({ state: 'detached' });
    expect((await s.api.bills()).some((b) => b.label === 'Books')).toBe(false);
  });

  it('pays a computed card bill differently this month, refusing an amount that is not above 0', async () => {
    const { page } = s;
    const visa = row(page, 'Visa Rewards payment');
    await visa.getByTitle('Pay a different amount this month').click();
    expect(await panel(page).getByRole('heading').textContent()).toBe('Pay different amount — Visa Rewards payment');
    expect(await panel(page).evaluate((e) => (e as HTMLElement).offsetWidth)).toBe(420);
    expect(await panel(page).locator('.cf-hint').textContent()).toBe(
      'Override the payment for March 2027 only, or change the mode going forward.',
    );
    expect(await panel(page).locator('.cf-note').textContent()).toBe(
      '"Just this month" writes a one-month override that resets automatically next month.',
    );
    const buttons = await panel(page).locator('.cf-pay-actions button').allTextContents();
    expect(buttons).toEqual(['Just this month', 'Fixed amount going forward', 'Switch to minimum going forward']);
    const field = panel(page).getByLabel('Amount this month');
    expect(await field.inputValue()).toBe(String(seed.bills.find((b) => b.label === 'Visa Rewards payment')!.display_amount));
    await field.fill('0');
    await panel(page).getByRole('button', { name: 'Just this month' }).click();
    expect(await panel(page).locator('.field-error').textContent()).toBe('Enter an amount above 0, without a minus sign');
    await field.fill('-250');
    await panel(page).getByRole('button', { name: 'Fixed amount going forward' }).click();
    expect(await panel(page).locator('.field-error').textContent()).toBe('Enter an amount of 0 or more, without a minus sign');
    const visaBill = seed.bills.find((b) => b.label === 'Visa Rewards payment')!;
    expect((await s.api.get<ScheduleEntry[]>('/bill_schedule/all')).some((e) => e.bill_id === visaBill.id)).toBe(false);
    await field.fill('300');
    await panel(page).getByRole('button', { name: 'Just this month' }).click();
    await toast(page).filter({ hasText: 'Payment updated' }).waitFor();
    await visa.locator('.cf-amount', { hasText: '−$300.00' }).waitFor();
    const entries = await s.api.get<ScheduleEntry[]>('/bill_schedule/all');
    expect(entries.filter((e) => e.bill_id === visaBill.id).map((e) => [e.effective_month, e.amount, e.one_month])).toEqual([
      ['2027-03-01', 300, 1],
    ]);
  });

  it('switches a card to a fixed payment, confirming first when that wipes scheduled amounts', async () => {
    const { page } = s;
    const master = seed.accounts['Mastercard'];
    const bill = seed.bills.find((b) => b.label === 'Mastercard payment')!;
    await s.api.post('/bill_schedule', { bill_id: bill.id, effective_month: '2027-06', amount: 180 });
    await row(page, 'Mastercard payment').getByTitle('Pay a different amount this month').click();
    expect(await panel(page).locator('.cf-pay-actions button').allTextContents()).toEqual([
      'Just this month', 'Fixed amount going forward',
    ]);
    await panel(page).getByLabel('Amount this month').fill('150');
    await panel(page).getByRole('button', { name: 'Fixed amount going forward' }).click();
    // The question says exactly what goes: no plan exists, but the person's own change does.
    const question = panel(page).locator('.cf-confirm');
    await question.waitFor();
    expect(await question.locator('p').allTextContents()).toEqual(['Changing how Mastercard is paid deletes:', 'Continue?']);
    expect(await question.locator('li').allTextContents()).toContain('your $180.00 a month from June 2027');
    expect((await question.textContent())?.includes('Prune')).toBe(false);
    expect((await s.api.accounts()).find((a) => a.id === master.id)?.cc_payment_type).toBe('minimum');
    await question.getByRole('button', { name: 'Cancel' }).click();
    expect(await question.count()).toBe(0);
    await panel(page).getByRole('button', { name: 'Fixed amount going forward' }).click();
    await question.getByRole('button', { name: 'Confirm' }).click();
    // The previous journey's "Payment updated" may still be on screen, so
    // wait for the switch itself to reach the database.
    await expect
      .poll(async () => {
        const after = (await s.api.accounts()).find((a) => a.id === master.id)!;
        return [after.cc_payment_type, after.cc_fixed_amount];
      })
      .toEqual(['fixed', 150]);
    await toast(page).filter({ hasText: 'Payment updated' }).waitFor();
    expect((await s.api.bills()).find((b) => b.id === bill.id)?.default_amount).toBe(150);
    expect((await s.api.get<ScheduleEntry[]>('/bill_schedule/all')).some((e) => e.bill_id === bill.id)).toBe(false);
    // Now paid a fixed amount: nothing left to pay differently.
    await row(page, 'Mastercard payment').locator('.cf-amount', { hasText: '−$150.00' }).waitFor();
    await row(page, 'Mastercard payment').getByTitle('Pay a different amount this month').waitFor({ state: 'detached' });
  });

  it('renames the stream of a paycheck and leads to one-time income', async () => {
    const { page } = s;
    const salary = seed.streams.find((x) => x.label === 'Salary')!;
    await row(page, 'Salary — Paycheck 2').locator('.cf-label').click();
    expect(await panel(page).getByRole('heading').textContent()).toBe('Edit income stream');
    const label = panel(page).getByLabel('Label');
    expect(await label.inputValue()).toBe('Salary');
    expect(await panel(page).getByLabel('Amount in March 2027').inputValue()).toBe('$2,450.00');
    expect(await panel(page).getByLabel('Amount in March 2027').isDisabled()).toBe(true);
    await label.fill('Salary (Acme)');
    await panel(page).getByRole('button', { name: 'Save changes' }).click();
    await toast(page).filter({ hasText: 'Changes saved' }).waitFor();
    await row(page, 'Salary (Acme) — Paycheck 1').waitFor();
    const streams = await s.api.get<IncomeStream[]>('/income_streams');
    expect(streams.find((x) => x.id === salary.id)?.label).toBe('Salary (Acme)');

    await row(page, 'Partner Salary').locator('.cf-label').click();
    await panel(page).getByRole('button', { name: '＋ Add one-time income for March 2027' }).click();
    expect(await panel(page).getByRole('heading').textContent()).toBe('Add income event');
    await page.keyboard.press('Escape');
  });

  it('adds, edits, moves and deletes one-time income and expenses', async () => {
    const { page } = s;
    await section(page, 'One-time income').getByRole('button', { name: 'Add a one-time income event' }).click();
    expect(await panel(page).getByRole('heading').textContent()).toBe('Add income event');
    expect(await panel(page).locator('.cf-hint').textContent()).toBe(
      'Adding a one-time income event to March 2027. You can change the month after saving from the Events page.',
    );
    const add = panel(page).getByRole('button', { name: 'Add event' });
    expect(await panel(page).getByLabel('Label').getAttribute('placeholder')).toBe('Bonus, gift, refund…');
    await panel(page).getByLabel('Label').fill('Garage sale');
    expect(await add.isDisabled()).toBe(true);
    await panel(page).getByLabel('Amount').fill('120');
    await add.click();
    await toast(page).filter({ hasText: 'Event added' }).waitFor();
    const sale = row(page, 'Garage sale');
    expect(await sale.locator('.cf-tag').textContent()).toBe('one-time');
    expect(await sale.locator('.cf-amount').textContent()).toBe('+$120.00');

    await sale.locator('.cf-label').click();
    expect(await panel(page).getByRole('heading').textContent()).toBe('Edit income event');
    expect(await panel(page).locator('.month-picker-field').textContent()).toBe('Select month');
    await panel(page).getByLabel('Amount').fill('150');
    await panel(page).getByRole('button', { name: 'Save changes' }).click();
    await toast(page).filter({ hasText: 'Changes saved' }).waitFor();
    await sale.locator('.cf-amount', { hasText: '+$150.00' }).waitFor();
    let stored = (await s.api.get<{ label: string; amount: number; planned_month: string }[]>('/one_time_income'))
      .find((i) => i.label === 'Garage sale');
    expect([stored?.amount, stored?.planned_month]).toEqual([150, '2027-03-01']);

    await sale.locator('.cf-label').click();
    await panel(page).locator('.month-picker-field').click();
    await panel(page).getByRole('button', { name: 'Apr', exact: true }).click();
    await panel(page).getByRole('button', { name: 'Save changes' }).click();
    await toast(page).filter({ hasText: 'Changes saved' }).waitFor();
    await sale.waitFor({ state: 'detached' });
    stored = (await s.api.get<{ label: string; amount: number; planned_month: string }[]>('/one_time_income'))
      .find((i) => i.label === 'Garage sale');
    expect(stored?.planned_month).toBe('2027-04-01');

    await section(page, 'One-time expenses').getByRole('button', { name: 'Add a one-time expense' }).click();
    expect(await panel(page).getByLabel('Label').getAttribute('placeholder')).toBe('Repair, travel, gift…');
    await panel(page).getByLabel('Label').fill('Plumber');
    await panel(page).getByLabel('Amount').fill('240');
    await panel(page).getByRole('button', { name: 'Add event' }).click();
    await toast(page).filter({ hasText: 'Event added' }).waitFor();
    await row(page, 'Plumber').getByRole('button', { name: 'Delete' }).click();
    const dialog = page.getByRole('alertdialog');
    expect(await dialog.locator('.dialog-message').textContent()).toBe('Delete "Plumber"? This cannot be undone.');
    await dialog.getByRole('button', { name: 'Confirm' }).click();
    await toast(page).filter({ hasText: 'Deleted' }).waitFor();
    await row(page, 'Plumber').waitFor({ state: 'detached' });
    expect((await s.api.get<{ label: string }[]>('/one_time_expenses')).some((e) => e.label === 'Plumber')).toBe(false);
  });

  it('adds a transfer (named "Transfer" when left unnamed), edits it and deletes it', async () => {
    const { page } = s;
    const transfers = section(page, 'Transfers');
    await transfers.getByRole('button', { name: 'Add a transfer' }).click();
    expect(await panel(page).getByRole('heading').textContent()).toBe('Add transfer');
    expect(await panel(page).locator('.cf-hint').textContent()).toBe(
      'Adding a transfer in March 2027. Use this for HELOC draws, account-to-account moves, etc.',
    );
    const add = panel(page).getByRole('button', { name: 'Add transfer' });
    await panel(page).getByLabel('Amount').fill('400');
    await panel(page).getByLabel('From account').selectOption({ label: 'Everyday Checking' });
    expect(await add.isDisabled()).toBe(true);
    await panel(page).getByLabel('To account').selectOption({ label: 'Vacation Savings' });
    await add.click();
    await toast(page).filter({ hasText: 'Transfer added' }).waitFor();
    const moved = row(page, 'Transfer');
    expect(await moved.locator('.cf-row-sub').textContent()).toBe('Everyday Checking → Vacation Savings');
    expect(await moved.locator('.cf-amount').textContent()).toBe('$400.00');
    expect(await summaryValue(page, '− Transfer').textContent()).toBe('$400.00');
    const stored = (await s.api.get<{ id: number; label: string; planned_month: string }[]>('/one_time_transfers'))
      .find((t) => t.label === 'Transfer' && t.planned_month === '2027-03-01');
    expect(stored).toBeDefined();

    await moved.locator('.cf-label').click();
    expect(await panel(page).getByRole('heading').textContent()).toBe('Edit transfer');
    expect(await panel(page).locator('.cf-hint').textContent()).toBe('Edit this transfer. Changes apply to the projection immediately.');
    await panel(page).getByLabel('Amount').fill('450');
    await panel(page).getByLabel('To account').selectOption({ label: 'Emergency Savings' });
    await panel(page).getByRole('button', { name: 'Save changes' }).click();
    await toast(page).filter({ hasText: 'Transfer updated' }).waitFor();
    await moved.locator('.cf-row-sub', { hasText: 'Everyday Checking → Emergency Savings' }).waitFor();
    const after = (await s.api.get<{ id: number; amount: number; to_account_id: number; planned_month: string }[]>('/one_time_transfers'))
      .find((t) => t.id === stored!.id);
    expect([after?.amount, after?.to_account_id, after?.planned_month]).toEqual([450, seed.accounts['Emergency Savings'].id, '2027-03-01']);

    // Untouched, it offers no save and says so; its to-account cannot be emptied.
    const storedTransfer = async () => {
      const { updated_at: _u, ...t } = (await s.api.get<{ id: number; updated_at?: string; to_account_id: number | null }[]>('/one_time_transfers'))
        .find((t) => t.id === stored!.id)!;
      return t;
    };
    const before = await storedTransfer();
    await moved.locator('.cf-label').click();
    expect(await panel(page).getByRole('button', { name: 'Save changes' }).isDisabled()).toBe(true);
    expect(await panel(page).locator('.panel-unchanged').textContent()).toBe('Nothing has changed yet, so there is nothing to save.');
    await panel(page).getByRole('button', { name: 'Cancel' }).click();
    await panel(page).waitFor({ state: 'detached' });
    expect(await storedTransfer()).toEqual(before);
    await moved.locator('.cf-label').click();
    await panel(page).getByLabel('Amount').fill('-450');
    expect(await panel(page).locator('.field-error').textContent()).toBe('Enter an amount of 0 or more, without a minus sign');
    expect(await panel(page).getByRole('button', { name: 'Save changes' }).isDisabled()).toBe(true);
    await panel(page).getByLabel('Amount').fill('450');
    await panel(page).getByLabel('To account').selectOption('');
    expect(await panel(page).locator('.field-error').textContent()).toBe('Choose both accounts');
    expect(await panel(page).getByRole('button', { name: 'Save changes' }).isDisabled()).toBe(true);
    await panel(page).getByRole('button', { name: 'Cancel' }).click();
    await panel(page).waitFor({ state: 'detached' });
    expect(await storedTransfer()).toEqual(before);

    await moved.locator('.cf-label').click();
    await panel(page).getByRole('button', { name: 'Delete' }).click();
    expect(await page.getByRole('alertdialog').locator('.dialog-message').textContent()).toBe('Delete "Transfer"? This cannot be undone.');
    await page.getByRole('alertdialog').getByRole('button', { name: 'Confirm' }).click();
    await toast(page).filter({ hasText: 'Transfer deleted' }).waitFor();
    await moved.waitFor({ state: 'detached' });
  });

  it('logs spending against an envelope bill this month', async () => {
    const { page } = s;
    const groceries = row(page, 'Groceries');
    expect(await groceries.locator('.badge').textContent()).toBe('Spending');
    expect(await groceries.locator('.cf-row-sub').textContent()).toBe('$900.00 of $900.00 remaining');
    await groceries.locator('.cf-label').click();
    expect(await panel(page).getByRole('heading').textContent()).toBe('Groceries — Spending');
    expect(await panel(page).evaluate((e) => (e as HTMLElement).offsetWidth)).toBe(440);
    const amount = panel(page).getByPlaceholder('0.00');
    const bill = seed.bills.find((b) => b.label === 'Groceries')!;
    await amount.fill('0');
    expect(await panel(page).getByRole('button', { name: '+ Add' }).isDisabled()).toBe(true);
    expect(await panel(page).locator('.field-error').textContent()).toBe('Enter an amount above 0, without a minus sign');
    await amount.fill('45.20');
    await panel(page).getByPlaceholder('Note (optional)').fill('  Market ');
    await panel(page).getByPlaceholder('Note (optional)').press('Enter');
    await panel(page).locator('.cf-spending-row', { hasText: 'Market' }).waitFor();
    expect(await amount.inputValue()).toBe('');
    await page.locator('.flower-burst-fixed').waitFor({ state: 'attached' });
    // The figures are the month's checklist, answered again after the entry.
    await expect.poll(() => panel(page).locator('.cf-envelope-figures').textContent()).toBe('$45.20 spent$854.80 remaining of $900.00');
    await groceries.locator('.cf-row-sub', { hasText: '$854.80 of $900.00 remaining' }).waitFor();
    const spent = await s.api.get<{ amount: number; label: string | null }[]>(`/bills/${bill.id}/spending?month=2027-03-01`);
    expect(spent.map((e) => [e.amount, e.label])).toEqual([[45.2, 'Market']]);
    await panel(page).getByRole('button', { name: 'Remove' }).click();
    await panel(page).locator('.cf-spending-row').waitFor({ state: 'detached' });
    await groceries.locator('.cf-row-sub', { hasText: '$900.00 of $900.00 remaining' }).waitFor();
    await panel(page).getByRole('button', { name: 'Done' }).click();
    expect(await panel(page).count()).toBe(0);

    await page.getByRole('button', { name: 'Next month' }).click();
    await shownMonthIs(page, 'April', '2027');
    await row(page, 'Groceries').locator('.cf-label').click();
    expect(await panel(page).getByRole('heading').textContent()).toBe('Edit bill');
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Today' }).click();
    await shownMonthIs(page, 'March', '2027');
  });

  it('locks and unlocks an automatic bill from its badge, listing automatic bills first', async () => {
    const { page } = s;
    const pest = seed.bills.find((b) => b.label === 'Trash Pickup')!;
    execFileSync('sqlite3', [s.dbPath, `UPDATE bills SET is_auto_generated = 1 WHERE id = ${pest.id}`]);
    await openCashFlow(page);
    // The accounts' payment bills (the line of credit's a bill of the person's)
    // lead with the automatic bills, badged like any automatic bill.
    const autoFirst = (await labels(section(page, 'Bills'))).slice(0, 5);
    expect(autoFirst.sort()).toEqual([
      'Line of Credit Payment', 'Mastercard payment', 'Store Card payment', 'Trash Pickup', 'Visa Rewards payment',
    ]);
    expect(await row(page, 'Visa Rewards payment').locator('.cf-lock').textContent()).toBe('Auto');
    expect(await summaryValue(page, '− Credit card payments').count()).toBe(1);
    const badge = row(page, 'Trash Pickup').locator('.cf-lock');
    expect([await badge.textContent(), await badge.getAttribute('title')]).toEqual(['Auto', 'Auto — click to lock']);
    await badge.click();
    await row(page, 'Trash Pickup').locator('.cf-lock', { hasText: 'Locked' }).waitFor();
    expect(await badge.getAttribute('title')).toBe('Locked — click to unlock');
    expect(await panel(page).count()).toBe(0);
    expect((await s.api.bills()).find((b) => b.id === pest.id)?.is_locked).toBe(1);
    await badge.click();
    await row(page, 'Trash Pickup').locator('.cf-lock', { hasText: 'Auto' }).waitFor();
    expect(s.pageErrors).toEqual([]);
  });
});

describe('Cash Flow of a small household with two cards being paid off', () => {
  let s: Session;
  let ids: Record<string, number>;

  beforeAll(async () => {
    s = await session('cards');
    const add = (body: Record<string, unknown>) => s.api.createAccount(body);
    const checking = await add({ name: 'Checking', type: 'checking', current_balance: 1000 });
    const savings = await add({ name: 'Savings', type: 'savings', current_balance: 1200, interest_rate: 0.06 });
    // Minimum payments of 25 clear 40 in April; fixed payments of 200 clear 300 in April too.
    const mini = await add({
      name: 'Mini Card', type: 'credit_card', current_balance: 40, interest_rate: 0, cc_payment_type: 'minimum',
      cc_payment_account_id: checking.id,
    });
    const store = await add({
      name: 'Store Card', type: 'credit_card', current_balance: 300, interest_rate: 0, cc_payment_type: 'fixed',
      cc_fixed_amount: 200, cc_payment_account_id: checking.id,
    });
    await s.api.createStream({ scenario_id: 1, label: 'Pay', amount: 2000, start_month: '2027-01', deposit_account_id: checking.id });
    await s.api.post('/one_time_transfers', {
      label: 'Sweep', amount: 100, planned_month: '2027-03', from_account_id: checking.id, to_account_id: savings.id,
    });
    ids = { checking: checking.id, savings: savings.id, mini: mini.id, store: store.id };
    await openCashFlow(s.page);
  });

  afterAll(async () => {
    await s?.close();
  });

  it('counts the pending card payments at the amounts their rows show', async () => {
    const { page } = s;
    expect(await row(page, 'Mini Card payment').locator('.cf-amount').textContent()).toBe('−$25.00');
    expect(await row(page, 'Store Card payment').locator('.cf-amount').textContent()).toBe('−$200.00');
    // The minimum card's payment bill keeps a usual amount of 0; the strip
    // counts the $25.00 the row shows.
    expect((await s.api.bills()).find((b) => b.label === 'Mini Card payment')?.default_amount).toBe(0);
    expect(await strip(page).textContent()).toBe('0 of 4 settled+$2,000.00 · −$225.00 pending');
    await withProjection(page, () => row(page, 'Pay').getByRole('button', { name: 'Mark complete' }).click());
    expect(await strip(page).textContent()).toBe('1 of 4 settled+$0.00 · −$225.00 pending');
  });

  it('shows a transfer between two chosen accounts as moving nothing, and the interest they earn', async () => {
    const { page } = s;
    await page.locator('.cf-sum-accounts-button').click();
    await page.locator('.cf-sum-account').filter({ hasText: 'Savings' }).locator('input').click();
    await page.locator('.cf-title').click();
    const sweep = page.locator('.cf-sum-row').filter({ hasText: 'Sweep' });
    expect(await sweep.locator('.cf-sum-label').textContent()).toBe('⇄ Sweep');
    expect(await sweep.locator('.cf-sum-value').textContent()).toBe('$100.00');
    expect(await sweep.getAttribute('class')).toContain('is-muted');
    expect(await summaryValue(page, 'Starting balance').textContent()).toBe('$2,200.00');
    // The interest is what the forecast adds beyond the items, so the rows reach its closing.
    await expect.poll(() => page.locator('.cf-sum-label').allTextContents()).toEqual([
      'Starting balance', '+ Regular income', '− Regular bills', '− Credit card payments', '⇄ Sweep',
      '+ Interest and other changes', 'Projected closing',
    ]);
    expect(await summaryValue(page, '+ Interest and other changes').textContent()).toBe('$6.50');
    const totals = await summaryTotals(page);
    expect(totals.rows).toBe(totals.closing);
  });

  it('keeps each card payment in the month it clears the debt, and drops it once nothing is owed', async () => {
    const { page } = s;
    await page.getByRole('button', { name: 'Next month' }).click();
    await shownMonthIs(page, 'April', '2027');
    const projection = await s.api.post<{ months: Record<string, { account_balances: Record<string, number> }> }>(
      '/projection', { end_month: '2027-06' },
    );
    expect([projection.months['2027-04-01'].account_balances[ids.mini], projection.months['2027-04-01'].account_balances[ids.store]])
      .toEqual([0, 0]);
    expect(await row(page, 'Mini Card payment').locator('.cf-amount').textContent()).toBe('−$15.00');
    expect(await row(page, 'Store Card payment').locator('.cf-amount').textContent()).toBe('−$100.00');
    expect(await summaryValue(page, '− Credit card payments').textContent()).toBe('$115.00');
    expect(await summaryValue(page, '− Regular bills').textContent()).toBe('$0.00');
    const checkingApril = projection.months['2027-04-01'].account_balances[ids.checking];
    const savingsApril = projection.months['2027-04-01'].account_balances[ids.savings];
    await expect.poll(() => summaryValue(page, 'Projected closing').textContent()).toBe(
      `$${(checkingApril + savingsApril).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`,
    );

    await page.getByRole('button', { name: 'Next month' }).click();
    await shownMonthIs(page, 'May', '2027');
    // The checklist itself leaves the minimum card's payment out, since the
    // card owes nothing at the month's end; the view shows what it answers.
    const may = await s.api.get<ThisMonth>('/this_month?month=2027-05-01');
    expect(may.bills).toEqual([]);
    expect(await page.locator('.cf-row').count()).toBe(1);
    expect(await labels(page.locator('.cf-list'))).toEqual(['Pay']);
    expect(await section(page, 'Bills').count()).toBe(0);
    expect(s.pageErrors).toEqual([]);
  });
});

// Amounts kept to fractions of a cent, and a transfer whose paying account
// was deleted: the forecast draws it from the fallback account (here the
// only checking account left).
describe('Cash Flow of a household with fractions of a cent and a deleted account', () => {
  let s: Session;
  let checking: number;

  beforeAll(async () => {
    s = await session('cents');
    const add = (body: Record<string, unknown>) => s.api.createAccount(body);
    checking = (await add({ name: 'Checking', type: 'checking', current_balance: 1000 })).id;
    const old = await add({ name: 'Old Checking', type: 'checking', current_balance: 300 });
    const savings = await add({ name: 'Savings', type: 'savings', current_balance: 500 });
    for (const label of ['Music', 'Video', 'News']) {
      await s.api.createBill({ label, default_amount: 12.3456, frequency: 'monthly', start_month: '2027-01', pay_from_account_id: checking });
    }
    await s.api.post('/one_time_transfers', {
      label: 'Top up savings', amount: 250, planned_month: '2027-03', from_account_id: old.id, to_account_id: savings.id,
    });
    await s.api.del(`/accounts/${old.id}`);
    await openCashFlow(s.page);
  });

  afterAll(async () => {
    await s?.close();
  });

  it('counts the transfer from the fallback account, shows no interest row where nothing earns, and says what rounding leaves', async () => {
    const { page } = s;
    expect(await page.locator('.cf-sum-accounts-button').textContent()).toBe('Checking ▾');
    const march = (await s.api.post<Projection>('/projection', { end_month: '2027-04' })).months['2027-03-01'];
    // 1000 − 3 × 12.3456 − 250, charged unrounded by the forecast.
    expect(march.account_balances[String(checking)]).toBe(712.96);
    await expect.poll(() => page.locator('.cf-sum-label').allTextContents()).toEqual([
      'Starting balance', '+ Regular income', '− Regular bills', '− Top up savings', 'Projected closing',
    ]);
    expect(await summaryValue(page, '− Regular bills').textContent()).toBe('$37.05');
    expect(await summaryValue(page, '− Top up savings').textContent()).toBe('$250.00');
    expect(await summaryValue(page, 'Projected closing').textContent()).toBe('$712.96');
    expect(await page.locator('.cf-sum-note').textContent()).toBe(
      'Some amounts are kept to fractions of a cent, and each row above is rounded: together they come to $0.01 less than this closing.',
    );
    const totals = await summaryTotals(page);
    expect(Math.round((totals.rows + await roundingNote(page)) * 100)).toBe(Math.round(totals.closing * 100));
    mkdirSync(artifacts, { recursive: true });
    writeFileSync(path.join(artifacts, 'cashflow-summary-rounding.png'), await page.locator('.cf-summary').screenshot());
    expect(s.pageErrors).toEqual([]);
  });
});
