// The Dashboard in headless Chromium against `tillora-server`: from the
// welcome screen to a first account, then a realistic household: tiles,
// chart and table; the quick balance update; ranges and panning; zoom and
// reset; series pills; table columns; clicks into Cash Flow. Screenshots of
// both themes go to <build>/e2e-artifacts.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Account, Projection, StatementWindow } from '../src/answers';
import { type RealisticData, seedRealistic } from './backend';
import { buildDir, PAGE_ORIGIN } from './server';
import { startSession, type Session } from './session';

const TODAY = '2027-03-15';
const artifacts = path.join(buildDir(), 'e2e-artifacts');

const session = (name: string) => startSession(`dashboard-${name}`, { today: TODAY });

const chartDrawn = (page: Page) => page.locator('svg.chart-svg').waitFor();

// The page on a clean slate of preferences, drawn.
async function freshDashboard(page: Page) {
  if (!page.url().startsWith(PAGE_ORIGIN)) await page.goto(`${PAGE_ORIGIN}/index.html`);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await chartDrawn(page);
}

async function reloadDashboard(page: Page) {
  await page.reload();
  await chartDrawn(page);
}

const main = (page: Page) => page.locator('main');
const forecastRows = (page: Page) => page.locator('.balance-forecast .balance-row .balance-label');
const firstCells = async (page: Page) => (await forecastRows(page).allInnerTexts()).map((t) => t.replace(/\s*→ Cash Flow$/, ''));
const headers = (page: Page, section: 'current' | 'forecast') =>
  page.locator(`.balance-${section} .balance-head th:not(.balance-label)`).allInnerTexts();
const span = (page: Page) => page.locator('.chart-span').innerText();
const rangeButton = (page: Page, label: string) => page.locator('.chart-range', { hasText: new RegExp(`^${label}$`) });
const pill = (page: Page, label: string) => page.locator('.series-pill', { hasText: new RegExp(`^${label}$`) });
const panLeft = (page: Page) => page.getByRole('button', { name: 'Earlier months' });
const panRight = (page: Page) => page.getByRole('button', { name: 'Later months' });

// Presses at point `from` of the `count` visible points, moves to point
// `to` and releases.
async function dragChart(page: Page, from: number, to: number, count: number) {
  const box = (await page.locator('svg.chart-svg').boundingBox())!;
  const at = (i: number) => box.x + ((72 + (i * 604) / (count - 1)) / 700) * box.width;
  const y = box.y + box.height * 0.4;
  await page.mouse.move(at(from), y);
  await page.mouse.down();
  await page.mouse.move(at(to), y, { steps: 4 });
  await page.mouse.up();
}

describe('the Dashboard from the welcome screen', () => {
  let s: Session;

  beforeAll(async () => {
    s = await session('fresh');
  });
  afterAll(async () => {
    await s?.close();
  });

  it('welcomes an empty database, without a flash of the dashboard, and leads to Accounts', async () => {
    const { page } = s;
    // Records whether the dashboard's own layout is ever drawn while the file is empty.
    await page.addInitScript(() => {
      const seen = window as unknown as { dashboardSeen?: boolean };
      new MutationObserver(() => {
        if (document.querySelector('.dashboard')) seen.dashboardSeen = true;
      }).observe(document, { subtree: true, childList: true });
    });
    const projected = page.waitForResponse((r) => r.url().endsWith('/projection'));
    await page.goto(`${PAGE_ORIGIN}/index.html`);
    await projected;
    await page.getByRole('button', { name: 'Add your first account' }).waitFor();
    // A frame after the projection's answer has been drawn.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await page.evaluate(() => (window as unknown as { dashboardSeen?: boolean }).dashboardSeen ?? false)).toBe(false);
    await page.getByRole('button', { name: 'Add your first account' }).click();
    await expect.poll(() => main(page).getAttribute('data-view')).toBe('accounts');
    await page.getByRole('dialog', { name: 'New account', exact: true }).waitFor();
  });

  it('with a first account shows its tile, a chart and the table', async () => {
    const { page, api } = s;
    // The Accounts view makes the account; here it is made over HTTP.
    await api.createAccount({ name: 'First Checking', type: 'checking', current_balance: 2500 });
    await page.reload();
    await chartDrawn(page);
    expect(await page.getByText('Welcome to Tillora').count()).toBe(0);
    expect(await page.getByTitle('Click to update First Checking').innerText()).toBe('First Checking\n$2,500.00\nTended to today');
    expect(await headers(page, 'current')).toEqual(['First Checking']);
    expect(await firstCells(page)).toHaveLength(12);
    expect(await page.locator('.dash-subtitle').innerText()).toBe('Scenario: Current');
    expect(s.pageErrors).toEqual([]);
  });

  it('a projection refused for a passed end year says why and leads to Settings', async () => {
    const { page } = s;
    const stored = execFileSync('sqlite3', [s.dbPath, 'SELECT projection_end_year FROM user_settings']).toString().trim();
    execFileSync('sqlite3', [s.dbPath, 'UPDATE user_settings SET projection_end_year = 2027']);
    try {
      await page.reload();
      const notice = page.locator('.projection-refused');
      await expect.poll(() => notice.innerText().catch(() => '')).toMatch(
        /^Your forecast was set to end in January 2027, which has passed, so there is nothing left to project\. Choose a later end year in Settings\./,
      );
      expect(await page.getByText('Add income and bills to see your projection').count()).toBe(0);
      await notice.getByRole('button', { name: 'Open Settings' }).click();
      await expect.poll(() => main(page).getAttribute('data-view')).toBe('settings');
      expect(await page.locator('.settings-callout').innerText()).toBe(
        'Your forecast was set to end in 2027, which has passed, so no forecast can be made. Choose a later year above.',
      );
    } finally {
      execFileSync('sqlite3', [s.dbPath, `UPDATE user_settings SET projection_end_year = ${stored}`]);
    }
    await page.reload();
    await chartDrawn(page);
  });

  it('a failed balance update says so and leaves the pop-up open', async () => {
    const { page, api } = s;
    const [account] = await api.accounts();
    await page.getByTitle('Click to update First Checking').click();
    const dialog = page.getByRole('dialog', { name: 'Update First Checking' });
    await api.del(`/accounts/${account.id}`);
    await dialog.getByLabel('Current balance').fill('3000');
    await dialog.getByRole('button', { name: 'Update to $3,000.00' }).click();
    await expect.poll(() => page.getByRole('status').innerText()).toMatch(/^✕\s*Update failed: This account no longer exists/);
    expect(await dialog.isVisible()).toBe(true);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(await dialog.count()).toBe(0);
  });
});

describe('the Dashboard on a realistic household', () => {
  let s: Session;
  let data: RealisticData;
  const account = (name: string) => data.accounts[name];
  const stored = async (name: string) => (await s.api.accounts()).find((a: Account) => a.name === name)!;

  beforeAll(async () => {
    s = await session('realistic');
    data = await seedRealistic(s.api, TODAY);
    // An overdrawn checking account, for the quick update's sign.
    await s.api.put(`/accounts/${account('Joint Checking').id}/balance`, { current_balance: -200 });
    // A schedule entry that sets the Mastercard's payment this month.
    const payment = data.bills.find((b) => b.pay_to_account_id === account('Mastercard').id)!;
    await s.api.post('/bill_schedule', { bill_id: payment.id, effective_month: '2027-01-01', amount: 150 });
  });
  afterAll(async () => {
    await s?.close();
  });

  it('shows the tiles, the projection and the month-end table', async () => {
    const { page } = s;
    await freshDashboard(page);
    const tiles = await page.locator('.account-tile').allInnerTexts();
    expect(tiles.map((t) => t.split('\n'))).toEqual([
      ['Everyday Checking', '$4,218.37', 'Tended to today'],
      ['Joint Checking', '−$200.00', 'Tended to today'],
      ['Visa Rewards', '$1,240.18', 'Will be paid in full'],
      ['Mastercard', '$3,480.00', 'Your override · $150.00/mo'],
      ['Store Card', '$860.25', expect.stringMatching(/^Paid off \w{3} \d{4}$/)],
    ]);
    expect(await page.getByTitle('Click to update Mastercard').locator('.account-tile-status').getAttribute('title'))
      .toBe("A schedule entry starting 2027-01 is setting this payment, not the card's usual rule. It keeps applying until a later entry replaces it.");
    // Every payoff month on a tile is the projection's own: the first month the card owes nothing.
    const projection = await s.api.post<Projection>('/projection', {});
    const payoffs = await page.locator('.account-tile', { has: page.locator('.status-payoff') }).allInnerTexts();
    expect(payoffs.length).toBeGreaterThan(0);
    for (const tile of payoffs) {
      const [name, , status] = tile.split('\n');
      const paid = Object.values(projection.months).find((m) => (m.account_balances[String(account(name).id)] ?? -1) > -0.005)!;
      const [y, m] = paid.month.split('-').map(Number);
      const expected = new Date(y, m - 1, 1).toLocaleDateString('en-US', { month: 'short', year: 'numeric' });
      expect(status, name).toBe(`Paid off ${expected}`);
    }
    expect(await page.locator('.dash-subtitle').innerText()).toBe('Scenario: Current');
    expect(await span(page)).toBe('March 2027 – February 2028');
    // The read-out of April: the line's value and the month's one-time income.
    const box = (await page.locator('svg.chart-svg').boundingBox())!;
    await page.mouse.move(box.x + ((72 + 604 / 11) / 700) * box.width, box.y + box.height / 2);
    expect(await page.locator('.chart-tooltip > *').allInnerTexts()).toEqual([
      'April 2027', expect.stringMatching(/^Everyday Checking: -?\$[\d,]+\.\d\d$/), '+$1,850.00 Tax Refund',
    ]);
    await page.mouse.move(0, 0);
    expect(await page.locator('[data-series]').evaluateAll((e) => e.map((x) => x.getAttribute('data-series'))))
      .toEqual([`account_${account('Everyday Checking').id}`]);
    // Milestones within the year: none (the first is 30 months out).
    expect(await page.locator('.chart-milestone').count()).toBe(0);

    expect(await headers(page, 'current')).toEqual([
      'Everyday Checking', 'Joint Checking', 'Emergency Savings', 'Vacation Savings', 'Brokerage', 'Retirement 401k',
      'Visa Rewards *', 'Mastercard *', 'Store Card *', 'Home Equity Line', 'Car Fund', 'Cash Envelope',
    ]);
    expect((await headers(page, 'forecast'))[6]).toBe('Visa Rewards\npayment due');
    const actual = await page.locator('.balance-current .balance-row').first().locator('td').allInnerTexts();
    expect(actual.slice(0, 3)).toEqual(['Actual Today', '$4,218.37', '−$200.00']);
    expect(actual.slice(7, 11)).toEqual(['−$1,240.18', '−$3,480.00', '−$860.25', '−$12,000.00']);
    expect(await page.locator('.balance-current .balance-row').nth(1).locator('td').first().innerText())
      .toBe('Projected March 2027 closing · CC = payment due');
    const months = await firstCells(page);
    expect([months.length, months[0], months[11]]).toEqual([12, 'April 2027', 'March 2028']);
    expect(s.pageErrors).toEqual([]);
  });

  it('the quick update pre-fills an overdrawn balance with its minus, and confirming keeps it', async () => {
    const { page } = s;
    await page.getByTitle('Click to update Joint Checking').click();
    const dialog = page.getByRole('dialog', { name: 'Update Joint Checking' });
    expect(await dialog.getByText('Enter your current balance as shown in your bank or app.').count()).toBe(1);
    const amount = dialog.getByLabel('Current balance');
    expect(await amount.inputValue()).toBe('-200');
    expect(await amount.evaluate((e) => e === document.activeElement)).toBe(true);
    expect(await dialog.getByRole('button', { name: 'Update to −$200.00' }).count()).toBe(1);
    await amount.press('Enter');
    await expect.poll(() => page.getByRole('status').innerText()).toMatch(/Joint Checking updated to −\$200\.00$/);
    expect(await dialog.count()).toBe(0);
    expect(await page.locator('.flower-burst').count()).toBe(1);
    expect((await stored('Joint Checking')).current_balance).toBe(-200);
  });

  it('a pay-in-full card: posted balance, pending charges and the statement window', async () => {
    const { page, api } = s;
    await page.getByTitle('Click to update Visa Rewards').click();
    const dialog = page.getByRole('dialog', { name: 'Update Visa Rewards' });
    expect(await dialog.getByText('Enter the balance shown in your CC app, then add any pending charges not yet posted.').count()).toBe(1);
    expect(await dialog.getByLabel('Posted balance').inputValue()).toBe('1240.18');
    await dialog.getByRole('button', { name: '+ Add pending charge' }).click();
    await dialog.getByRole('button', { name: '+ Add pending charge' }).click();
    await dialog.getByPlaceholder('Description (optional)').first().fill('Groceries');
    await dialog.getByPlaceholder('0.00').first().fill('45.10');
    await dialog.getByPlaceholder('0.00').nth(1).fill('12.5');
    expect(await dialog.locator('.quick-update-total').innerText()).toMatch(/^\$1,240\.18 \+ \$57\.60 pending\s*= \$1,297\.78$/);
    // Payments that meet the balance to the cent leave nothing to carry, whatever binary fractions remain.
    const posted = dialog.getByLabel('Posted balance');
    await posted.fill('1000.10');
    await dialog.getByPlaceholder('Amount due').fill('600.05');
    await dialog.getByPlaceholder('Not posted yet').fill('400.05');
    await dialog.getByPlaceholder('0.00').first().fill('');
    await dialog.getByPlaceholder('0.00').nth(1).fill('');
    await dialog.locator('.statement-window-carry').waitFor();
    expect(await dialog.locator('.statement-window-carry').innerText()).toBe("$0 carries forward — you've entered more than this card's balance.");
    await posted.fill('1240.18');
    await dialog.getByPlaceholder('Amount due').fill('');
    await dialog.getByPlaceholder('0.00').first().fill('45.10');
    await dialog.getByPlaceholder('0.00').nth(1).fill('12.5');
    await dialog.getByText('Already paid').click();
    await dialog.getByPlaceholder('Not posted yet').fill('300');
    await dialog.getByRole('button', { name: 'Update to $1,297.78' }).click();
    await expect.poll(() => page.getByRole('status').innerText()).toMatch(/Visa Rewards updated to \$1,297\.78$/);
    expect((await stored('Visa Rewards')).current_balance).toBe(1297.78);
    const window = await api.get<StatementWindow>(`/accounts/${account('Visa Rewards').id}/statement_window`);
    expect(window).toMatchObject({ paid_this_month: true, m2_amount: 300 });
  });

  it('chooses the tiles, kept across a reload', async () => {
    const { page } = s;
    await page.getByTitle('Choose which accounts to show').click();
    const list = page.locator('.tile-chooser-list');
    await list.getByLabel('Store Card').uncheck();
    await list.getByLabel('Brokerage').check();
    await page.locator('.dash-title').click(); // outside closes the list
    expect(await list.count()).toBe(0);
    await reloadDashboard(page);
    expect(await page.locator('.account-tile-name').allInnerTexts()).toEqual([
      'Everyday Checking', 'Joint Checking', 'Brokerage', 'Visa Rewards', 'Mastercard',
    ]);
  });

  it('ranges and panning move the chart and the table together; the range is kept', async () => {
    const { page } = s;
    await freshDashboard(page);
    expect(await panLeft(page).isDisabled()).toBe(true);
    await panRight(page).click();
    expect(await span(page)).toBe('April 2027 – March 2028');
    expect((await firstCells(page))[0]).toBe('April 2027');
    await panLeft(page).click();

    await rangeButton(page, '5Y').click();
    expect(await (await firstCells(page)).length).toBe(60);
    await panRight(page).click(); // a year at a time
    expect(await span(page)).toBe('March 2028 – February 2033');
    const panned = await firstCells(page);
    expect([panned.length, panned[0], panned[59]]).toEqual([60, 'March 2028', 'February 2033']);
    // The table shows only later months now: no current rows.
    expect(await page.locator('.balance-current').count()).toBe(0);

    await rangeButton(page, 'All').click();
    expect(await panRight(page).count()).toBe(0);
    expect(await (await firstCells(page)).length).toBe(120);
    expect(await page.locator('.balance-current').count()).toBe(1);
    await reloadDashboard(page);
    expect(await rangeButton(page, 'All').getAttribute('aria-pressed')).toBe('true');
    expect(await page.evaluate(() => localStorage.getItem('dashboard_chart_range'))).toBe('null');
    expect(await span(page)).toBe('March 2027 – January 2067');
    // The whole horizon shows the milestones.
    expect(await page.locator('.chart-milestone-caption').allTextContents()).toEqual(['🚗 Car paid off', '🎓 College starts', '🌴 Retire']);
  });

  it('drag to zoom, pan the window, reset; a new range clears the zoom', async () => {
    const { page } = s;
    await freshDashboard(page);
    await dragChart(page, 2, 8, 12);
    expect(await span(page)).toBe('May 2027 – November 2027');
    const zoomed = await firstCells(page);
    expect([zoomed.length, zoomed[0], zoomed[6]]).toEqual([7, 'May 2027', 'November 2027']);
    expect(await page.locator('.balance-current').count()).toBe(0);
    await panRight(page).click();
    expect(await span(page)).toBe('June 2027 – December 2027');
    await page.getByRole('button', { name: '× Reset zoom' }).click();
    expect(await span(page)).toBe('March 2027 – February 2028');
    expect(await page.getByRole('button', { name: '× Reset zoom' }).count()).toBe(0);

    await dragChart(page, 0, 3, 12);
    expect(await span(page)).toBe('March 2027 – June 2027');
    await rangeButton(page, '2Y').click();
    expect(await page.getByRole('button', { name: '× Reset zoom' }).count()).toBe(0);
    expect(await span(page)).toBe('March 2027 – February 2029');
  });

  it('series pills add and remove lines; the choice and net worth are kept', async () => {
    const { page } = s;
    await freshDashboard(page);
    const shownSeries = () => page.locator('[data-series]').evaluateAll((e) => e.map((x) => x.getAttribute('data-series')));
    await pill(page, 'Total income').click();
    await pill(page, 'Store Card').click();
    await pill(page, 'Everyday Checking').click();
    expect((await shownSeries()).sort()).toEqual([`account_${account('Store Card').id}`, 'total_income'].sort());
    // The card paid a fixed amount reaches 0 in the second year: its marker.
    await rangeButton(page, '2Y').click();
    expect(await page.locator('.chart-paid-off').textContent()).toBe('🌼Paid off');
    await pill(page, 'Total income').click();
    await pill(page, 'Store Card').click(); // the last one stays
    expect(await pill(page, 'Store Card').getAttribute('aria-pressed')).toBe('true');
    await pill(page, 'Total expenses').click();

    await page.getByRole('button', { name: '+ Net worth' }).click();
    await pill(page, 'Net worth').click();
    expect((await headers(page, 'current')).at(-1)).toBe('Net worth');
    await reloadDashboard(page);
    expect(await page.locator('.series-pill[aria-pressed="true"]').allInnerTexts()).toEqual(['Total expenses', 'Store Card', 'Net worth']);
    await page.getByRole('button', { name: '− Net worth' }).click();
    expect(await pill(page, 'Net worth').count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem('dashboard_active_series')))
      .toBe(JSON.stringify([`account_${account('Store Card').id}`, 'total_expenses']));
  });

  it('hides, shows and reorders table columns by keyboard, kept across a reload', async () => {
    const { page } = s;
    await freshDashboard(page);
    await page.getByTitle('Choose table columns').click();
    const picker = page.locator('.column-picker-list');
    expect(await picker.locator('.dash-popover-head').innerText()).toBe('Table columns');
    await picker.getByLabel('Brokerage').click();
    expect(await headers(page, 'current')).not.toContain('Brokerage');

    // Each key waits for the drag's spoken announcement of the step before.
    const live = page.locator('[id^="DndLiveRegion"]');
    const id = (name: string) => account(name).id;
    const handle = picker.locator('.column-picker-item').first().getByRole('button', { name: 'Drag to reorder' });
    await handle.focus();
    await page.keyboard.press('Space');
    await expect.poll(() => live.textContent()).toContain(`moved over droppable area ${id('Everyday Checking')}.`);
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => live.textContent()).toContain(`moved over droppable area ${id('Joint Checking')}.`);
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => live.textContent()).toContain(`moved over droppable area ${id('Emergency Savings')}.`);
    await page.keyboard.press('Space');
    await expect.poll(async () => (await headers(page, 'current')).slice(0, 3))
      .toEqual(['Joint Checking', 'Emergency Savings', 'Everyday Checking']);

    await reloadDashboard(page);
    expect((await headers(page, 'current')).slice(0, 4)).toEqual(['Joint Checking', 'Emergency Savings', 'Everyday Checking', 'Vacation Savings']);
    expect(await headers(page, 'current')).not.toContain('Brokerage');
    await page.getByTitle('Choose table columns').click();
    await page.locator('.column-picker-hidden').getByLabel('Brokerage').click();
    expect((await headers(page, 'current')).at(-1)).toBe('Brokerage');
  });

  it('a table row or a chart point opens Cash Flow on its month', async () => {
    const { page } = s;
    await freshDashboard(page);
    const june = page.getByTitle('View Cash Flow for June 2027');
    await june.click();
    await expect.poll(() => main(page).getAttribute('data-view')).toBe('cashflow');
    expect(await main(page).getAttribute('data-month')).toBe('2027-06-01');

    await page.locator('.nav-item', { hasText: 'Dashboard' }).click();
    await chartDrawn(page);
    await page.locator('.balance-current .balance-row').first().click();
    await expect.poll(() => main(page).getAttribute('data-month')).toBe('2027-03-01');

    await page.locator('.nav-item', { hasText: 'Dashboard' }).click();
    await chartDrawn(page);
    // A drag whose ends are 2 points apart is a click where it began.
    await dragChart(page, 9, 7, 12);
    await expect.poll(() => main(page).getAttribute('data-view')).toBe('cashflow');
    expect(await main(page).getAttribute('data-month')).toBe('2027-12-01');
  });

  it('screenshots in both themes', async () => {
    const { page } = s;
    mkdirSync(artifacts, { recursive: true });
    await page.setViewportSize({ width: 1280, height: 1500 });
    for (const theme of ['spring', 'night']) {
      await page.goto(`${PAGE_ORIGIN}/index.html`);
      await page.evaluate((t) => {
        localStorage.clear();
        localStorage.setItem('tillora_theme', t);
        localStorage.setItem('help_visible_dashboard', 'true');
        localStorage.setItem('dashboard_active_series', JSON.stringify(['net_worth', 'total_income', 'total_expenses']));
        localStorage.setItem('dashboard_chart_range', '60');
      }, theme);
      await page.reload();
      await chartDrawn(page);
      await page.evaluate(() => document.fonts.ready);
      const box = (await page.locator('svg.chart-svg').boundingBox())!;
      await page.mouse.move(box.x + box.width * 0.45, box.y + box.height * 0.5);
      await page.locator('.chart-tooltip').waitFor();
      // What the picture must show: the theme's own page colour, the help,
      // the five-year range chosen, the three chosen lines each drawn in a
      // colour of its own, and the hovered month's figures.
      expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe(theme);
      expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe(
        theme === 'night' ? 'rgb(15, 17, 23)' : 'rgb(247, 249, 244)',
      );
      expect(await page.locator('.help-panel .help-label').textContent()).toBe('How this works');
      expect(await page.locator('.chart-range[aria-pressed="true"]').textContent()).toBe('5Y');
      const series = page.locator('svg.chart-svg .chart-series');
      expect(await series.evaluateAll((gs) => gs.map((g) => g.getAttribute('data-series')))).toEqual(
        expect.arrayContaining(['net_worth', 'total_income', 'total_expenses']),
      );
      const strokes = await series.locator('.chart-line').evaluateAll((ps) => ps.map((p) => p.getAttribute('stroke')));
      expect(new Set(strokes).size).toBe(strokes.length);
      expect(await page.locator('.chart-tooltip-month').textContent()).toMatch(/^[A-Z][a-z]+ \d{4}$/);
      expect(await page.locator('.chart-tooltip').textContent()).toMatch(/\$[\d,]+/);
      writeFileSync(path.join(artifacts, `dashboard-${theme}.png`), await page.screenshot());
    }
    await page.setViewportSize({ width: 1280, height: 800 });
    expect(s.pageErrors).toEqual([]);
  });
});
