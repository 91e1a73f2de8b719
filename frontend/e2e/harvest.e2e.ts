// Harvest in headless Chromium against tillora-server on a realistic
// household: the empty page, sandboxes (new, colours, duplicate, rename,
// delete), the editor's four panels, a refused weekly expense, the
// comparison chart, and screenshots in both themes.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Locator, Page, Request } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Projection, Sandbox, SandboxBill, SandboxBillStop, SandboxCutoff, SandboxStream } from '../src/answers';
import { seedRealistic, type Backend, type RealisticData } from './backend';
import { buildDir, PAGE_ORIGIN } from './server';
import { expectPicture } from './picture';
import { startSession, type Session } from './session';

const TODAY = '2027-03-15';
const artifacts = path.join(buildDir(), 'e2e-artifacts');

interface Sent {
  method: string;
  path: string;
  body: unknown;
  request: Request;
}

let session: Session;
let page: Page;
let api: Backend;
let data: RealisticData;
const sent: Sent[] = [];
let pageErrors: string[];

beforeAll(async () => {
  mkdirSync(artifacts, { recursive: true });
  session = await startSession('harvest', {
    today: TODAY,
    seed: async (backend) => {
      data = await seedRealistic(backend, TODAY);
      // Every change projects the live data and each sandbox again; a ten-year
      // horizon keeps those rounds short (the speed script measures 40 years).
      await backend.patch('/settings', { projection_end_year: 2037 });
    },
  });
  ({ api, page, pageErrors } = session);
  page.setDefaultTimeout(10_000);
  // The page's own record of when each request left and when its answer came.
  await page.addInitScript(() => {
    const log: string[] = [];
    (window as unknown as { fetchLog: string[] }).fetchLog = log;
    const send = window.fetch.bind(window);
    window.fetch = (input, init) => {
      const path = new URL(input instanceof Request ? input.url : String(input), location.href).pathname;
      log.push(`sent ${path}`);
      return send(input, init).finally(() => log.push(`answered ${path}`));
    };
  });
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.origin !== PAGE_ORIGIN) return;
    const text = request.postData();
    sent.push({ method: request.method(), path: url.pathname, body: text ? JSON.parse(text) : null, request });
  });
});

afterAll(async () => {
  await session?.close();
});

// Requests the page sent from here on.
function mark() {
  const from = sent.length;
  return (method?: string, pathPattern?: RegExp) =>
    sent.slice(from).filter((s) => (!method || s.method === method) && (!pathPattern || pathPattern.test(s.path)));
}

// Every request the page sent before this call has been seen: a request the
// page makes now must come after them.
async function settle() {
  const before = sent.length;
  await page.evaluate(() => fetch('/settings').then((r) => r.json()));
  await poll(() => sent.slice(before).some((s) => s.path === '/settings')).toBe(true);
}

// Reloads after a change project every sandbox over the whole horizon, which
// takes longer than expect.poll's default second.
const poll = <T>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: 15_000 });

const main = () => page.locator('main');
const sidebar = () => page.locator('.harvest-sidebar');
const panel = () => page.getByRole('dialog');
const field = (scope: Locator, label: string) =>
  scope.locator('.field').filter({ has: page.locator('.field-label-text', { hasText: new RegExp(`^${label}`) }) });

async function pickMonth(scope: Locator, label: string, year: number, month: string) {
  const f = field(scope, label);
  await f.locator('.month-picker-field').click();
  const shown = Number(await f.locator('.month-picker-year').textContent());
  for (let y = shown; y < year; y++) await f.getByRole('button', { name: 'Next year', exact: true }).click();
  for (let y = shown; y > year; y--) await f.getByRole('button', { name: 'Previous year', exact: true }).click();
  await f.locator('.month-picker-month', { hasText: month }).click();
}

async function openHarvest() {
  await page.locator('.nav-item', { hasText: 'Harvest' }).click();
  await main().getByRole('heading', { name: 'Harvest', level: 1 }).waitFor();
}

async function sandboxes() {
  return api.get<Sandbox[]>('/sandboxes');
}

const selectedName = () => main().locator('.harvest-sandbox-name');

// Waits until the projections of one round have all been answered.
async function projectionsAnswered(since: ReturnType<typeof mark>, count: number) {
  await poll(() => since('POST', /^\/projection$/).length).toBe(count);
  await Promise.all(since('POST', /^\/projection$/).map((s) => s.request.response()));
}

describe('Harvest', () => {
  it('with no sandboxes shows its empty state and projects nothing', async () => {
    await page.goto(`${PAGE_ORIGIN}/index.html`);
    await page.locator('nav.sidebar').waitFor();
    await settle();
    const since = mark();
    await openHarvest();
    await sidebar().getByText('No scenarios yet.').waitFor();
    await main().getByText('Select a scenario — projection runs automatically').waitFor();
    await main().getByText('Select a scenario or create a new one.').waitFor();
    expect(await main().getByText('Model your financial future — retirement, career changes, major life events.', { exact: false }).count()).toBe(1);
    expect(await main().getByRole('heading', { name: 'Compare Plans' }).count()).toBe(1);
    await settle();
    // The live bills are the store's, read when the page started.
    expect(since('GET').map((s) => s.path).sort()).toEqual(['/income_streams', '/milestones', '/sandboxes', '/settings']);
    expect(since('POST', /^\/projection$/)).toEqual([]);
  });

  it('creates three sandboxes in the palette order and projects them all at once', async () => {
    const names = ['Retire 2030', 'Part-time at 60', 'Move to the coast'];
    for (const name of names) {
      const since = mark();
      await sidebar().getByRole('button', { name: '+ New' }).click();
      expect(await sidebar().getByRole('button', { name: 'Cancel' }).count()).toBe(1);
      const input = sidebar().getByPlaceholder('e.g. Retire 2030');
      expect(await input.evaluate((e) => e === document.activeElement)).toBe(true);
      expect(await sidebar().getByRole('button', { name: 'Create' }).isDisabled()).toBe(true);
      await input.fill('   ');
      expect(await sidebar().getByRole('button', { name: 'Create' }).isDisabled()).toBe(true);
      await input.fill(`  ${name} `);
      await sidebar().getByRole('button', { name: 'Create' }).click();
      await poll(() => selectedName().textContent()).toBe(name);
      expect(since('POST', /^\/sandboxes$/).map((s) => s.body)).toEqual([
        { label: name, color: ['#D97706', '#C2410C', '#B91C1C'][names.indexOf(name)] },
      ]);
    }
    const stored = await sandboxes();
    expect(Object.fromEntries(stored.map((s) => [s.label, s.color]))).toEqual({
      'Retire 2030': '#D97706', 'Part-time at 60': '#C2410C', 'Move to the coast': '#B91C1C',
    });
    // The sidebar: one entry per sandbox with a dot in its colour.
    const dots = await sidebar().locator('.harvest-sandbox').evaluateAll((items) =>
      items.map((li) => [li.querySelector('.harvest-sandbox-label')!.textContent, getComputedStyle(li.querySelector('.harvest-dot')!).backgroundColor]));
    expect(new Map(dots as [string, string][])).toEqual(new Map([
      ['Retire 2030', 'rgb(217, 119, 6)'], ['Part-time at 60', 'rgb(194, 65, 12)'], ['Move to the coast', 'rgb(185, 28, 28)'],
    ]));
    expect(await selectedName().evaluate((e) => getComputedStyle(e).color)).toBe('rgb(185, 28, 28)');

    // A reload of the view: the live line and every sandbox, all sent by the
    // page before any of them is answered.
    await Promise.all(sent.filter((s) => s.path === '/projection').map((s) => s.request.response()));
    await page.locator('.nav-item', { hasText: 'Bills' }).click();
    await page.evaluate(() => (window as unknown as { fetchLog: string[] }).fetchLog.splice(0));
    const since = mark();
    await openHarvest();
    await projectionsAnswered(since, 4);
    const ids = stored.map((s) => s.id).sort();
    expect(since('POST', /^\/projection$/).map((s) => JSON.stringify(s.body)).sort()).toEqual(
      ['{"bills_applied":"none"}', ...ids.map((id) => JSON.stringify({ sandbox_id: id, bills_applied: 'none' }))].sort(),
    );
    const projectionLog = () => page.evaluate(() => (window as unknown as { fetchLog: string[] }).fetchLog.filter((e) => e.endsWith('/projection')));
    await poll(async () => (await projectionLog()).length).toBe(8);
    expect((await projectionLog()).slice(0, 4)).toEqual(Array(4).fill('sent /projection'));
    // The first of the list (newest first) is selected.
    expect(await selectedName().textContent()).toBe(stored[0].label);
    await poll(() => main().locator('.harvest-pill').allTextContents()).toEqual(['Live', ...stored.map((s) => s.label)]);
  });

  it('duplicates a sandbox from the list with the next palette colour', async () => {
    const source = (await sandboxes()).find((s) => s.label === 'Part-time at 60')!;
    const item = sidebar().locator('.harvest-sandbox', { hasText: 'Part-time at 60' });
    await item.getByTitle('Duplicate').click();
    await poll(() => selectedName().textContent()).toBe('Part-time at 60');
    const input = main().getByLabel('New name:');
    expect(await input.inputValue()).toBe('Part-time at 60 (copy)');
    await input.fill('');
    expect(await main().getByRole('button', { name: 'Create copy' }).isDisabled()).toBe(true);
    await input.fill('Part-time, half pay');
    const since = mark();
    await main().getByRole('button', { name: 'Create copy' }).click();
    await page.getByRole('status').filter({ hasText: '"Part-time, half pay" created' }).waitFor();
    await poll(() => selectedName().textContent()).toBe('Part-time, half pay');
    expect(since('POST', /\/duplicate$/).map((s) => [s.path, s.body])).toEqual([
      [`/sandboxes/${source.id}/duplicate`, { label: 'Part-time, half pay', color: '#92400E' }],
    ]);
    expect((await sandboxes()).find((s) => s.label === 'Part-time, half pay')?.color).toBe('#92400E');
    expect(await main().getByLabel('New name:').count()).toBe(0);

    // Create after the duplicate: the copy took the colour of the fifth place, so a new one takes a free colour.
    await sidebar().getByRole('button', { name: '+ New' }).click();
    await sidebar().getByPlaceholder('e.g. Retire 2030').fill('Gap year');
    const made = mark();
    await sidebar().getByRole('button', { name: 'Create' }).click();
    await poll(() => selectedName().textContent()).toBe('Gap year');
    expect(made('POST', /^\/sandboxes$/).map((s) => s.body)).toEqual([{ label: 'Gap year', color: '#EA580C' }]);
    const colors = (await sandboxes()).map((s) => s.color);
    expect(new Set(colors).size).toBe(colors.length);
    // Out of the way of the journeys below, which expect the copy selected.
    await api.del(`/sandboxes/${(await sandboxes()).find((s) => s.label === 'Gap year')!.id}`);
    await page.reload();
    await openHarvest();
    await sidebar().getByRole('button', { name: 'Part-time, half pay' }).click();
    await poll(() => selectedName().textContent()).toBe('Part-time, half pay');
  });

  it('renames with one update whether the name is submitted, left, or both', async () => {
    const target = (await sandboxes()).find((s) => s.label === 'Part-time, half pay')!;
    const rename = async (typed: string, finish: () => Promise<void>) => {
      const name = typed.trim();
      await main().getByTitle('Rename scenario').click();
      const input = main().getByRole('textbox', { name: 'Scenario name' });
      expect(await input.evaluate((e) => e === document.activeElement)).toBe(true);
      await input.fill(typed);
      const since = mark();
      await finish();
      await poll(() => selectedName().textContent()).toBe(name);
      await settle();
      return since('PATCH', /^\/sandboxes\/\d+$/).map((s) => [s.path, s.body]);
    };
    // A click on Save first takes the focus out of the field (a blur), then submits.
    expect(await rename('Half pay', () => main().getByRole('button', { name: 'Save' }).click()))
      .toEqual([[`/sandboxes/${target.id}`, { label: 'Half pay' }]]);
    expect(await rename('Half pay at 60', () => page.keyboard.press('Enter')))
      .toEqual([[`/sandboxes/${target.id}`, { label: 'Half pay at 60' }]]);
    expect(await rename('  Half pay at 61 ', () => sidebar().getByText('Scenarios').click()))
      .toEqual([[`/sandboxes/${target.id}`, { label: 'Half pay at 61' }]]);
    expect((await sandboxes()).find((s) => s.id === target.id)?.label).toBe('Half pay at 61');
    expect(await sidebar().locator('.harvest-sandbox.is-selected').textContent()).toContain('Half pay at 61');

    // A blank name is refused in words, and nothing is sent.
    const since = mark();
    await main().getByTitle('Rename scenario').click();
    await main().getByRole('textbox', { name: 'Scenario name' }).fill('   ');
    await main().getByRole('textbox', { name: 'Scenario name' }).press('Enter');
    expect(await main().locator('.harvest-rename').getByRole('alert').textContent()).toBe('Enter a scenario name');

    // Cancel leaves the name as it was and sends nothing.
    await main().getByRole('textbox', { name: 'Scenario name' }).fill('Never saved');
    await main().getByRole('button', { name: 'Cancel' }).click();
    await poll(() => selectedName().textContent()).toBe('Half pay at 61');
    await settle();
    expect(since('PATCH')).toEqual([]);
  });

  it('stops a live income stream from a month on, edits the stop and removes it', async () => {
    const sandbox = (await sandboxes()).find((s) => s.label === 'Retire 2030')!;
    await sidebar().getByRole('button', { name: 'Retire 2030' }).click();
    await poll(() => selectedName().textContent()).toBe('Retire 2030');
    const section = main().locator('.harvest-section', { hasText: 'Stop existing income' });
    expect(await section.textContent()).toContain('Zero out an income stream from a future date.');
    await section.getByRole('button', { name: '+ Add' }).click();
    expect(await panel().getByRole('heading').textContent()).toBe('Stop income stream');
    const add = panel().getByRole('button', { name: 'Add cutoff' });
    expect(await add.isDisabled()).toBe(true);
    const select = field(panel(), 'Income stream').locator('select');
    expect(await select.locator('option').first().textContent()).toBe('Select income stream…');
    expect(await select.locator('option').count()).toBe(data.streams.length + 1);
    await select.selectOption({ label: 'Salary' });
    expect(await add.isDisabled()).toBe(true);
    expect(await field(panel(), 'Stop from month').textContent()).toContain('Income stops from this month onward in this scenario');
    await pickMonth(panel(), 'Stop from month', 2030, 'Jun');
    let since = mark();
    await add.click();
    await panel().waitFor({ state: 'detached' });
    const row = section.locator('.harvest-row');
    await poll(() => row.textContent()).toBe('Salarystops from June 2030✎×');
    const salary = data.streams.find((s) => s.label === 'Salary')!;
    expect(since('POST', /cutoffs$/).map((s) => s.body)).toEqual([{ income_stream_id: salary.id, cutoff_month: '2030-06-01' }]);
    await projectionsAnswered(since, 5);
    // The month the row names is the first one the scenario's forecast goes without the salary.
    const what = await api.post<Projection>('/projection', { sandbox_id: sandbox.id, start_month: '2030-05-01', end_month: '2030-06-01' });
    expect(what.months['2030-05-01'].income_applied[String(salary.id)]).toBeGreaterThan(0);
    expect(what.months['2030-06-01'].income_applied[String(salary.id)]).toBeUndefined();

    await row.getByRole('button', { name: /^Edit / }).click();
    expect(await panel().getByRole('heading').textContent()).toBe('Edit income stop');
    expect(await field(panel(), 'Income stream').locator('.harvest-readonly').textContent()).toBe('Salary');
    await pickMonth(panel(), 'Stop from month', 2031, 'Jan');
    since = mark();
    await panel().getByRole('button', { name: 'Save changes' }).click();
    await poll(() => row.textContent()).toBe('Salarystops from January 2031✎×');
    expect(since('POST', /cutoffs$/).map((s) => s.body)).toEqual([{ income_stream_id: salary.id, cutoff_month: '2031-01-01' }]);
    expect((await api.get<SandboxCutoff[]>(`/sandboxes/${sandbox.id}/cutoffs`)).map((c) => [c.income_stream_id, c.effective_month]))
      .toEqual([[salary.id, '2031-01-01']]);

    // The removal asks first, naming what goes, and says what went.
    await row.getByRole('button', { name: 'Remove the stop of Salary', exact: true }).click();
    const question = page.getByRole('alertdialog');
    expect(await question.textContent()).toContain(
      'Remove the stop of "Salary" from this scenario? The income then runs on here as in your live forecast.',
    );
    await question.getByRole('button', { name: 'Cancel' }).click();
    expect(await row.count()).toBe(1);
    since = mark();
    await row.getByRole('button', { name: 'Remove the stop of Salary', exact: true }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Remove' }).click();
    await poll(() => row.count()).toBe(0);
    await poll(() => page.getByRole('status').textContent()).toBe('✓Removed the stop of "Salary" from this scenario');
    expect(since('DELETE').map((s) => s.path)).toEqual([`/sandboxes/${sandbox.id}/cutoffs/${salary.id}`]);
    expect(await api.get(`/sandboxes/${sandbox.id}/cutoffs`)).toEqual([]);
  });

  it('stops a live expense, offering only bills that are not automatic', async () => {
    const sandbox = (await sandboxes()).find((s) => s.label === 'Retire 2030')!;
    const section = main().locator('.harvest-section', { hasText: 'Stop existing expenses' });
    expect(await section.textContent()).toContain('Zero out a recurring expense from a future date.');
    await section.getByRole('button', { name: '+ Add' }).click();
    expect(await panel().getByRole('heading').textContent()).toBe('Stop expense');
    const options = await field(panel(), 'Expense').locator('select option').allTextContents();
    const manual = data.bills.filter((b) => !b.is_auto_generated).map((b) => b.label);
    expect(options).toEqual(['Select expense…', ...manual]);
    await field(panel(), 'Expense').locator('select').selectOption({ label: 'Mortgage' });
    await pickMonth(panel(), 'Stop from month', 2044, 'Jul');
    await panel().getByRole('button', { name: 'Add stop' }).click();
    const row = section.locator('.harvest-row');
    await poll(() => row.textContent()).toBe('Mortgagestops from July 2044✎×');
    await row.getByRole('button', { name: /^Edit / }).click();
    expect(await panel().getByRole('heading').textContent()).toBe('Edit expense stop');
    await pickMonth(panel(), 'Stop from month', 2045, 'Jul');
    await panel().getByRole('button', { name: 'Save changes' }).click();
    await poll(() => row.textContent()).toBe('Mortgagestops from July 2045✎×');
    const mortgage = data.bills.find((b) => b.label === 'Mortgage')!;
    expect((await api.get<SandboxBillStop[]>(`/sandboxes/${sandbox.id}/bill_stops`)).map((s) => [s.bill_id, s.effective_month]))
      .toEqual([[mortgage.id, '2045-07-01']]);
  });

  it('adds, edits and removes a sandbox income stream with its COLA', async () => {
    const sandbox = (await sandboxes()).find((s) => s.label === 'Retire 2030')!;
    const section = main().locator('.harvest-section', { hasText: 'Add new income' });
    expect(await section.textContent()).toContain('Pension, Social Security, part-time work.');
    await section.getByRole('button', { name: '+ Add' }).click();
    expect(await panel().getByRole('heading').textContent()).toBe('Add income stream');
    expect(await panel().getByPlaceholder('Pension, Social Security…').count()).toBe(1);
    expect(await field(panel(), 'Amount').textContent()).toContain('Per-payment amount — twice-a-month and weekly totals are calculated automatically');
    expect(await field(panel(), 'Frequency').locator('option').allTextContents()).toEqual(['Monthly', 'Annual', 'Weekly', 'Twice a month']);
    await field(panel(), 'Label').locator('input').fill('Pension');
    await field(panel(), 'Amount').locator('input').fill('2150');
    await pickMonth(panel(), 'Start month', 2030, 'Jul');
    await panel().getByRole('button', { name: 'Advanced options ▸' }).click();
    expect(await field(panel(), 'Deposit account').locator('option').allTextContents()).toEqual([
      'Default account', ...Object.values(data.accounts).filter((a) => a.type !== 'credit_card').map((a) => a.name),
    ]);
    await field(panel(), 'Annual COLA %').locator('input').fill('1.8');
    const since = mark();
    await panel().getByRole('button', { name: 'Add stream' }).click();
    const row = section.locator('.harvest-row');
    await poll(() => row.textContent()).toBe('Pension$2,150.00/mo · July 2030 → · 1.8% COLA✎×');
    expect(since('POST', /income_streams$/).map((s) => s.body)).toEqual([{
      label: 'Pension', amount: 2150, frequency: 'monthly', start_month: '2030-07-01', end_month: null,
      deposit_account_id: null, escalation_rate: expect.closeTo(0.018, 12),
    }]);

    await row.getByRole('button', { name: /^Edit / }).click();
    expect(await panel().getByRole('heading').textContent()).toBe('Edit income stream');
    // The advanced options start open: the stream has a COLA.
    expect(await field(panel(), 'Annual COLA %').locator('input').inputValue()).toBe('1.8');
    await field(panel(), 'Frequency').locator('select').selectOption({ label: 'Twice a month' });
    await field(panel(), 'Amount').locator('input').fill('990');
    await pickMonth(panel(), 'End month', 2050, 'Dec');
    await panel().getByRole('button', { name: 'Save changes' }).click();
    await poll(() => row.textContent()).toBe('Pension$990.00/biweekly · July 2030 – December 2050 · 1.8% COLA✎×');
    const [stored] = await api.get<SandboxStream[]>(`/sandboxes/${sandbox.id}/income_streams`);
    expect([stored.amount, stored.frequency, stored.end_month, stored.escalation_rate])
      .toEqual([990, 'biweekly', '2050-12-01', expect.closeTo(0.018, 12)]);

    // A removal that fails says so; the lists are read again.
    await api.del(`/sandboxes/${sandbox.id}/income_streams/${stored.id}`).catch(() => undefined);
    await row.getByRole('button', { name: 'Remove Pension', exact: true }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Remove' }).click();
    await poll(() => page.locator('.toast-error .toast-message').textContent()).toMatch(/^Could not remove "Pension": /);
    await poll(() => row.count()).toBe(0);
    expect(await api.get(`/sandboxes/${sandbox.id}/income_streams`)).toEqual([]);
  });

  it('adds and edits a sandbox expense, offering only what a bill can be; untouched and cleared saves store what they say', async () => {
    const sandbox = (await sandboxes()).find((s) => s.label === 'Retire 2030')!;
    const section = main().locator('.harvest-section', { hasText: 'Add new expenses' });
    expect(await section.textContent()).toContain('Medicare, HOA, long-term care insurance.');
    await section.getByRole('button', { name: '+ Add' }).click();
    expect(await panel().getByRole('heading').textContent()).toBe('Add expense');
    await panel().getByPlaceholder('Medicare premium, HOA…').fill('Long-term care');
    await field(panel(), 'Amount').locator('input').fill('310');
    // Bills are never weekly or twice a month: the form does not offer them.
    expect(await field(panel(), 'Frequency').locator('option').allTextContents()).toEqual(['Monthly', 'Annual']);
    await pickMonth(panel(), 'Start month', 2040, 'Jan');
    await panel().getByRole('button', { name: 'Advanced options ▸' }).click();
    await field(panel(), 'Pay from account').locator('select').selectOption({ label: 'Joint Checking' });
    await panel().getByPlaceholder('Optional').fill('Health');
    await panel().getByRole('button', { name: 'Add expense' }).click();
    await panel().waitFor({ state: 'detached' });
    const row = section.locator('.harvest-row');
    await poll(() => row.textContent()).toBe('Long-term care$310.00/mo · January 2040 →✎×');
    let [stored] = await api.get<SandboxBill[]>(`/sandboxes/${sandbox.id}/bills`);
    expect([stored.default_amount, stored.frequency, stored.pay_from_account_id, stored.category])
      .toEqual([310, 'monthly', data.accounts['Joint Checking'].id, 'Health']);

    // Untouched, it offers no save; the stored expense stays as it is.
    await row.getByRole('button', { name: /^Edit / }).click();
    expect(await panel().getByRole('button', { name: 'Save changes' }).isDisabled()).toBe(true);
    await panel().getByRole('button', { name: 'Cancel' }).click();
    await panel().waitFor({ state: 'detached' });
    expect(await api.get<SandboxBill[]>(`/sandboxes/${sandbox.id}/bills`)).toEqual([stored]);

    await row.getByRole('button', { name: /^Edit / }).click();
    expect(await panel().getByRole('heading').textContent()).toBe('Edit expense');
    expect(await panel().getByPlaceholder('Optional').inputValue()).toBe('Health');
    await field(panel(), 'Frequency').locator('select').selectOption({ label: 'Annual' });
    await pickMonth(panel(), 'End month', 2045, 'Dec');
    await panel().getByRole('button', { name: 'Save changes' }).click();
    await poll(() => row.textContent()).toBe('Long-term care$310.00/annual · January 2040 – December 2045✎×');

    // Every optional field emptied is stored empty.
    await row.getByRole('button', { name: /^Edit / }).click();
    const clears: [keyof SandboxBill, () => Promise<unknown>][] = [
      ['category', () => panel().getByPlaceholder('Optional').fill('')],
      ['pay_from_account_id', () => field(panel(), 'Pay from account').locator('select').selectOption('')],
      ['end_month', async () => {
        await field(panel(), 'End month').locator('.month-picker-field').click();
        await panel().getByRole('button', { name: 'Clear', exact: true }).click();
      }],
    ];
    for (const [, clear] of clears) await clear();
    await panel().getByRole('button', { name: 'Save changes' }).click();
    await poll(() => row.textContent()).toBe('Long-term care$310.00/annual · January 2040 →✎×');
    [stored] = await api.get<SandboxBill[]>(`/sandboxes/${sandbox.id}/bills`);
    expect(Object.fromEntries(clears.map(([key]) => [key, stored[key]]))).toEqual({ category: null, pay_from_account_id: null, end_month: null });
    expect([stored.frequency, stored.default_amount]).toEqual(['annual', 310]);
  });

  it('a sandbox income stream may be weekly', async () => {
    const sandbox = (await sandboxes()).find((s) => s.label === 'Retire 2030')!;
    const section = main().locator('.harvest-section', { hasText: 'Add new income' });
    await section.getByRole('button', { name: '+ Add' }).click();
    await field(panel(), 'Label').locator('input').fill('Part-time work');
    await field(panel(), 'Amount').locator('input').fill('240');
    await field(panel(), 'Frequency').locator('select').selectOption({ label: 'Weekly' });
    await pickMonth(panel(), 'Start month', 2030, 'Jul');
    await panel().getByRole('button', { name: 'Add stream' }).click();
    await poll(() => section.locator('.harvest-row').textContent()).toBe('Part-time work$240.00/weekly · July 2030 →✎×');
    expect((await api.get<SandboxStream[]>(`/sandboxes/${sandbox.id}/income_streams`)).map((s) => s.frequency)).toEqual(['weekly']);
  });

  it('compares the plans: pills, ranges, panning, zoom by a drag over 3 points, the read-out and milestones', async () => {
    const retire = (await sandboxes()).find((s) => s.label === 'Retire 2030')!;
    await api.post('/milestones', { label: 'Sell the house', planned_month: '2027-06-01', emoji: '🏡', sandbox_session_id: retire.id });
    await page.evaluate(() => localStorage.removeItem('harvest_chart_range'));
    await page.locator('.nav-item', { hasText: 'Bills' }).click();
    const since = mark();
    await openHarvest();
    await projectionsAnswered(since, 5);
    await sidebar().getByRole('button', { name: 'Retire 2030' }).click();
    const chart = main().locator('.projection-chart');
    const span = chart.locator('.chart-span');
    const pills = main().locator('.harvest-pill');
    await poll(() => pills.allTextContents()).toEqual(['Live', ...(await sandboxes()).map((s) => s.label)]);

    // The default range is 5 years.
    expect(await main().getByRole('button', { name: '5Y' }).getAttribute('aria-pressed')).toBe('true');
    expect(await span.textContent()).toBe('March 2027 – February 2032');
    expect(await chart.locator('.chart-hint').textContent()).toBe('Drag to zoom in');
    const live = chart.locator('[data-series="live"] .chart-line');
    expect(await live.evaluate((e) => [e.getAttribute('stroke'), e.getAttribute('stroke-width'), e.getAttribute('stroke-dasharray'), e.getAttribute('stroke-opacity')]))
      .toEqual(['#A89268', '1.5', '5 3', '0.7']);
    const retireLine = chart.locator(`[data-series="sandbox-${retire.id}"] .chart-line`);
    expect(await retireLine.evaluate((e) => [e.getAttribute('stroke'), e.getAttribute('stroke-width')])).toEqual(['#D97706', '2']);
    expect(await chart.locator('.chart-fill, .chart-zero, .chart-paid-off').count()).toBe(0);
    // One unit for the whole axis.
    const valueLabels = await chart.locator('.chart-value-label').allTextContents();
    for (const label of valueLabels) expect(label).toMatch(/^-?\$[\d,]+(\.\d{1,2})?[KMBT]?$/);
    expect(new Set(valueLabels.filter((l) => l !== '$0').map((l) => l.replace(/^-?\$[\d,.]+/, ''))).size).toBe(1);
    expect(await chart.locator('.chart-milestone-caption').allTextContents()).toEqual(['🏡 Sell the house']);

    // Hiding lines: every sandbox, then Live cannot go too.
    const names = (await pills.allTextContents()).slice(1);
    for (const name of names) await pills.filter({ hasText: name }).click();
    expect(await chart.locator('.chart-series').count()).toBe(1);
    await pills.filter({ hasText: 'Live' }).click();
    expect(await pills.filter({ hasText: 'Live' }).getAttribute('aria-pressed')).toBe('true');
    await pills.filter({ hasText: names[0] }).click();
    await pills.filter({ hasText: 'Live' }).click();
    expect(await chart.locator('.chart-series').evaluateAll((g) => g.map((e) => e.getAttribute('data-series')))).toEqual([`sandbox-${(await sandboxes())[0].id}`]);
    await pills.filter({ hasText: names[0] }).click();
    expect(await pills.filter({ hasText: names[0] }).getAttribute('aria-pressed')).toBe('true');
    await pills.filter({ hasText: 'Live' }).click();
    for (const name of names.slice(1)) await pills.filter({ hasText: name }).click();
    expect(await chart.locator('.chart-series').count()).toBe(names.length + 1);

    // 1Y pans a month at a time; the choice is kept.
    await main().getByRole('button', { name: '1Y' }).click();
    expect(await page.evaluate(() => localStorage.getItem('harvest_chart_range'))).toBe('12');
    expect(await span.textContent()).toBe('March 2027 – February 2028');
    const earlier = chart.getByRole('button', { name: 'Earlier months' });
    const later = chart.getByRole('button', { name: 'Later months' });
    expect(await earlier.isDisabled()).toBe(true);
    await later.click();
    expect(await span.textContent()).toBe('April 2027 – March 2028');
    await earlier.click();
    expect(await span.textContent()).toBe('March 2027 – February 2028');

    // A drag over exactly 3 points zooms; one over 2 does nothing.
    const box = (await chart.locator('svg').boundingBox())!;
    const pointX = (i: number) => box.x + ((72 + (i / 11) * 608) / 700) * box.width;
    const y = box.y + box.height / 2;
    const dragFromTo = async (a: number, b: number) => {
      await page.mouse.move(pointX(a), y);
      await page.mouse.down();
      await page.mouse.move(pointX(b), y, { steps: 4 });
      await page.mouse.up();
    };
    await dragFromTo(2, 3);
    expect(await chart.getByRole('button', { name: '× Reset zoom' }).count()).toBe(0);
    expect(await span.textContent()).toBe('March 2027 – February 2028');
    await dragFromTo(2, 4);
    await poll(() => span.textContent()).toBe('May 2027 – July 2027');
    // Inside a zoom, a drag zooms further from the shown points.
    const zoomedBox = (await chart.locator('svg').boundingBox())!;
    expect(zoomedBox.width).toBeCloseTo(box.width, 0);
    await page.mouse.move(box.x + ((72 + 0) / 700) * box.width, y);
    expect(await page.getByRole('tooltip').textContent()).toMatch(/^May 2027Live: -?\$[\d,]+\.\d\d/);
    await chart.getByRole('button', { name: '× Reset zoom' }).click();
    expect(await span.textContent()).toBe('March 2027 – February 2028');

    // A change of range drops the zoom.
    await dragFromTo(0, 5);
    await poll(() => span.textContent()).toBe('March 2027 – August 2027');
    await main().getByRole('button', { name: 'All' }).click();
    expect(await page.evaluate(() => localStorage.getItem('harvest_chart_range'))).toBe('null');
    expect(await chart.getByRole('button', { name: '× Reset zoom' }).count()).toBe(0);
    expect(await chart.locator('.chart-pan').count()).toBe(0);
    const horizon = Object.keys((await api.post<{ months: Record<string, unknown> }>('/projection', {})).months);
    expect(await span.textContent()).toBe(`March 2027 – ${new Date(`${horizon[horizon.length - 1]}T12:00:00`).toLocaleString('en-US', { month: 'long', year: 'numeric' })}`);

    // The range is read back when Harvest is shown again.
    await main().getByRole('button', { name: '2Y' }).click();
    await page.locator('.nav-item', { hasText: 'Bills' }).click();
    await openHarvest();
    await poll(() => main().getByRole('button', { name: '2Y' }).getAttribute('aria-pressed')).toBe('true');
    await poll(() => chart.locator('.chart-span').textContent()).toBe('March 2027 – February 2029');
  });

  it('deletes a sandbox after asking, and selects the first one left', async () => {
    const before = await sandboxes();
    await sidebar().getByRole('button', { name: 'Half pay at 61' }).click();
    await poll(() => selectedName().textContent()).toBe('Half pay at 61');
    await main().getByRole('button', { name: 'Delete' }).click();
    const dialog = page.getByRole('alertdialog');
    expect(await dialog.locator('.dialog-message').textContent()).toBe('Delete "Half pay at 61"? This removes all scenario data.');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect((await sandboxes()).length).toBe(before.length);

    await main().getByRole('button', { name: 'Delete' }).click();
    const since = mark();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Confirm' }).click();
    const left = before.filter((s) => s.label !== 'Half pay at 61');
    await poll(() => selectedName().textContent()).toBe(left[0].label);
    expect(since('DELETE').map((s) => s.path)).toEqual([`/sandboxes/${before.find((s) => s.label === 'Half pay at 61')!.id}`]);
    expect((await sandboxes()).map((s) => s.label)).toEqual(left.map((s) => s.label));
    expect(await sidebar().locator('.harvest-sandbox-label').allTextContents()).toEqual(left.map((s) => s.label));
    expect(pageErrors).toEqual([]);
  });

  it('is drawn in both themes', async () => {
    await sidebar().getByRole('button', { name: 'Retire 2030' }).click();
    await poll(() => selectedName().textContent()).toBe('Retire 2030');
    // The whole horizon, where the plans part ways, with the help open.
    await page.evaluate(() => {
      localStorage.setItem('harvest_chart_range', 'null');
      localStorage.setItem('help_visible_harvest', 'true');
    });
    for (const theme of ['spring', 'night'] as const) {
      await page.evaluate((t) => localStorage.setItem('tillora_theme', t), theme);
      await page.reload();
      await openHarvest();
      await main().locator('.harvest-pill').first().waitFor();
      await main().locator('.harvest-section .harvest-row').first().waitFor();
      // What the picture must show: the theme, its page colour, the sandbox
      // chosen and its own figures.
      await expectPicture(page, theme, pageErrors);
      expect(await selectedName().textContent()).toBe('Retire 2030');
      expect(await main().locator('.harvest-section .harvest-row').allInnerTexts())
        .toEqual(expect.arrayContaining([expect.stringMatching(/\$[\d,]+\.\d\d/), expect.stringMatching(/^Mortgage\nstops from /)]));
      await page.evaluate(() => document.fonts.ready);
      // The main area scrolls inside the window; a taller window shows all of it.
      await page.setViewportSize({ width: 1280, height: 1500 });
      writeFileSync(path.join(artifacts, `harvest-${theme}.png`), await page.screenshot());
      await page.setViewportSize({ width: 1280, height: 800 });
    }
    expect(await main().locator('.help-panel').textContent()).toContain(
      'Harvest lets you build "what if" scenarios without touching your live forecast.');
    await main().locator('.harvest-section', { hasText: 'Add new income' }).getByRole('button', { name: '+ Add' }).click();
    await panel().getByRole('button', { name: 'Advanced options ▸' }).click();
    await panel().evaluate((e) => Promise.all(e.getAnimations().map((a) => a.finished)));
    writeFileSync(path.join(artifacts, 'harvest-panel-night.png'), await page.screenshot());
    await panel().getByRole('button', { name: 'Cancel' }).click();
    expect(pageErrors).toEqual([]);
  });
});
