// Every view and its panels at the two window sizes a person is likely to
// use (1024×700 and 1280×800), in both themes, over the realistic household
// plus long names and large amounts: axe-core finds no serious or critical
// violation, nothing scrolls sideways, every button of a row is inside the
// window, a cut text carries its whole text on hover, and figures stay inside
// their cards. One page per size and theme walks all the views.
//
// With TILLORA_A11Y_SHOTS set to a folder, each view is also photographed
// there (the window as it stands, and made as tall as the view).
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { seedRealistic, type Backend } from './backend';
import { openView } from './journey';
import { PAGE_ORIGIN } from './server';
import { startSession, type Session } from './session';

const TODAY = '2027-03-15';
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const shots = process.env.TILLORA_A11Y_SHOTS;

const LONG_ACCOUNT = 'Household Operating Account at the Credit Union of the Greater Metropolitan Area';
const LONG_BILL = 'Comprehensive Homeowners and Flood Insurance Premium for the Lake House';
const LONG_STREAM = 'Consulting Retainer from the Regional Hospital Network Foundation';
const LONG_SANDBOX = 'Retire early and move to the coast with a part-time consulting job';

async function seedLongAndLarge(api: Backend): Promise<void> {
  const big = await api.createAccount({ name: LONG_ACCOUNT, type: 'checking', current_balance: 987654321098.76, sort_order: 13 });
  await api.createBill({
    label: LONG_BILL, category: 'Insurance and other protection for the household', default_amount: 123456789.12,
    frequency: 'monthly', start_month: '2026-01-01', pay_from_account_id: big.id,
  });
  await api.createStream({
    scenario_id: 1, label: LONG_STREAM, amount: 987654321.98, frequency: 'monthly', start_month: '2026-01-01',
    deposit_account_id: big.id,
  });
  // Milestones a few months apart, so their captions meet on the chart.
  await api.post('/milestones', { label: 'Kitchen remodel finished', planned_month: '2029-12-01', emoji: '🔨' });
  await api.post('/milestones', { label: 'First grandchild', planned_month: '2030-02-01', emoji: '👶' });
  const sandbox = await api.post<{ id: number }>('/sandboxes', { label: LONG_SANDBOX, color: '#15803D' });
  await api.post(`/sandboxes/${sandbox.id}/income_streams`, {
    label: 'Pension from the state teachers retirement system', amount: 2100, frequency: 'monthly', start_month: '2035-01-01',
  });
  // A second sandbox in a mid-toned colour that neither ink reads well on.
  const second = await api.post<{ id: number }>('/sandboxes', { label: 'Sell the lake house', color: '#CA8A04' });
  await api.post(`/sandboxes/${second.id}/income_streams`, {
    label: 'Sale proceeds', amount: 1500, frequency: 'monthly', start_month: '2030-01-01',
  });
}

interface Impact {
  id: string;
  impact: string;
  help: string;
  nodes: string[];
}

// axe over the page as it stands, or over its topmost layer (the page under
// it has been checked already); only serious and critical violations count.
async function axeViolations(page: Page, scope: 'page' | 'layer' = 'page'): Promise<Impact[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
  return page.evaluate(async (scope) => {
    const axe = (window as unknown as { axe: { run: (ctx: unknown, o: unknown) => Promise<{ violations: { id: string; impact: string; help: string; nodes: { target: string[]; failureSummary: string }[] }[] }> } }).axe;
    const layers = document.querySelectorAll('[role="dialog"], [role="alertdialog"], .dash-popover');
    const context = scope === 'layer' && layers.length > 0 ? layers[layers.length - 1] : document;
    const result = await axe.run(context, { resultTypes: ['violations'] });
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => ({
        id: v.id,
        impact: v.impact,
        help: v.help,
        nodes: v.nodes.slice(0, 6).map((n) => `${n.target.join(' ')} — ${n.failureSummary.split('\n').slice(1, 2).join('')}`),
      }));
  }, scope);
}

// What is wrong with the layout of the main area at this window size.
async function layoutFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const faults: string[] = [];
    const width = window.innerWidth;
    const describe = (el: Element) =>
      `${el.tagName.toLowerCase()}.${[...el.classList].join('.')} "${(el.textContent ?? '').trim().slice(0, 40)}"`;
    if (document.documentElement.scrollWidth > width) faults.push(`the page scrolls sideways (${document.documentElement.scrollWidth} > ${width})`);
    const main = document.querySelector('main')!;
    for (const el of [main, ...main.querySelectorAll('*')]) {
      const style = getComputedStyle(el);
      if (style.display === 'none' || style.visibility === 'hidden') continue;
      // The Dashboard's balance grid has a column per account and scrolls
      // inside its own frame, its month column held in place.
      const grid = el.classList.contains('balance-table-wrap');
      if (!grid && (style.overflowX === 'auto' || style.overflowX === 'scroll') && el.scrollWidth > el.clientWidth + 1) {
        faults.push(`scrolls sideways: ${describe(el)} (${el.scrollWidth} > ${el.clientWidth})`);
      }
      if (style.textOverflow === 'ellipsis' && el.scrollWidth > el.clientWidth + 1) {
        const text = (el.textContent ?? '').trim();
        const titled = el.closest('[title]')?.getAttribute('title') ?? '';
        if (!titled.includes(text)) faults.push(`cut without its whole text on hover: ${describe(el)}`);
      }
    }
    for (const button of main.querySelectorAll('button, a[href], input, select')) {
      const r = button.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      if (r.right > width + 0.5 || r.left < 0) faults.push(`outside the window: ${describe(button)} (${Math.round(r.left)}–${Math.round(r.right)})`);
    }
    // Figures and names stay inside the tile or card that holds them.
    for (const card of main.querySelectorAll('.account-tile, .cf-summary, .dash-card, .view-card, .card')) {
      if (card.querySelector('.balance-table-wrap')) continue;
      const box = card.getBoundingClientRect();
      for (const inner of card.querySelectorAll('span, strong, div, td, th')) {
        if (inner.closest('[role="dialog"], .dash-popover, .cf-sum-accounts-pop, .chart-tooltip')) continue;
        const r = inner.getBoundingClientRect();
        if (r.width === 0) continue;
        if (r.right > box.right + 1 || r.left < box.left - 1) {
          faults.push(`sticks out of ${describe(card).slice(0, 40)}: ${describe(inner)}`);
          break;
        }
      }
    }
    return [...new Set(faults)].slice(0, 12);
  });
}

// Waits until the view has drawn its data: no spinner left in the main area
// for two frames in a row.
async function settle(page: Page): Promise<void> {
  await expect.poll(() => page.locator('main .spinner').count(), { timeout: 20_000 }).toBe(0);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await expect.poll(() => page.locator('main .spinner').count(), { timeout: 20_000 }).toBe(0);
}

interface Layer {
  name: string;
  open: (page: Page) => Promise<unknown>;
}

const press = (name: string, nth = 0): Layer['open'] => (page) =>
  page.locator('main').getByRole('button', { name, exact: true }).nth(nth).click();

interface ViewCase {
  nav: string;
  id: string;
  layers: Layer[];
  // Further states of the view itself, each checked as the view is, then
  // undone by `leave`.
  states?: { name: string; enter: (page: Page) => Promise<unknown>; leave: (page: Page) => Promise<unknown> }[];
}

// A Harvest line pill by its label, in either state.
const harvestPill = (page: Page, label: string) => page.locator('.harvest-pill', { hasText: label });

const views: ViewCase[] = [
  {
    nav: 'Dashboard', id: 'dashboard', layers: [
      { name: 'quick update', open: (page) => page.getByTitle('Click to update Everyday Checking').click() },
      { name: 'tile chooser', open: (page) => page.getByTitle('Choose which accounts to show').click() },
      { name: 'column picker', open: (page) => page.getByTitle('Choose table columns').click() },
    ],
  },
  {
    nav: 'Cash Flow', id: 'cashflow', layers: [
      { name: 'bill editor', open: (page) => page.locator('.cf-label', { hasText: 'Mortgage' }).first().click() },
      { name: 'envelope spending', open: (page) => page.locator('.cf-label', { hasText: 'Groceries' }).first().click() },
      { name: 'new one-time income', open: (page) => page.getByRole('button', { name: 'Add a one-time income event' }).click() },
    ],
  },
  {
    nav: 'Accounts', id: 'accounts', layers: [
      { name: 'new account', open: press('+ Add account') },
      { name: 'update balance', open: press('Update balance') },
      { name: 'change mode', open: press('Change mode') },
      { name: 'edit account', open: press('Edit') },
      { name: 'delete account', open: press('Delete') },
    ],
  },
  {
    nav: 'Income', id: 'income', layers: [
      { name: 'new stream', open: press('+ Add stream') },
      {
        name: 'month picker over a panel',
        open: async (page) => {
          await press('+ Add stream')(page);
          await page.getByRole('dialog', { name: 'New income stream' }).getByRole('button', { name: /^Start month/ }).click();
        },
      },
      { name: 'adjustments', open: press('Adjustments') },
    ],
  },
  {
    nav: 'Bills', id: 'bills', layers: [
      { name: 'new bill', open: press('+ Add bill') },
      { name: 'seasonal amounts', open: press('Seasonal amounts') },
      { name: 'edit bill', open: press('Edit') },
      {
        name: 'scheduled change question',
        open: async (page) => {
          await press('↑ scheduled')(page);
          await page.getByRole('dialog').getByRole('button', { name: /^Remove / }).first().click();
        },
      },
    ],
  },
  {
    nav: 'Events', id: 'events', layers: [
      { name: 'edit event', open: press('Edit') },
      { name: 'new transfer', open: press('+ Add transfer') },
      { name: 'new milestone', open: press('+ Add milestone') },
    ],
  },
  { nav: 'Prune', id: 'strategy', layers: [] },
  {
    nav: 'Harvest', id: 'harvest', layers: [
      { name: 'add to sandbox', open: press('+ Add') },
      { name: 'add sandbox income', open: press('+ Add', 2) },
      { name: 'delete sandbox', open: press('Delete') },
      { name: 'remove from sandbox', open: (page) => page.locator('main .harvest-remove').first().click() },
    ],
    states: [
      {
        name: 'a hidden line',
        enter: async (page) => {
          await harvestPill(page, 'Sell the lake house').click();
          await expect.poll(() => harvestPill(page, 'Sell the lake house').getAttribute('aria-pressed')).toBe('false');
        },
        leave: (page) => harvestPill(page, 'Sell the lake house').click(),
      },
    ],
  },
  {
    // Last: the view is left with its change kept, and the next walk loads the page afresh.
    nav: 'Settings', id: 'settings', layers: [
      {
        name: 'unsaved changes question',
        open: async (page) => {
          await page.getByLabel('Calculate into the future for…').selectOption({ label: '30 years' });
          await page.locator('.nav-item', { hasText: 'Income' }).click();
        },
      },
    ],
  },
];

const sizes = [
  { width: 1024, height: 700 },
  { width: 1280, height: 800 },
] as const;
const themes = ['spring', 'night'] as const;

const layerOpen = (page: Page) => page.locator('[role="dialog"], [role="alertdialog"], .dash-popover').count();

describe('every view, at both window sizes and in both themes', () => {
  let session: Session;

  beforeAll(async () => {
    session = await startSession('a11y', {
      today: TODAY,
      seed: async (api) => {
        await seedRealistic(api, TODAY);
        await seedLongAndLarge(api);
      },
    });
    if (shots) mkdirSync(shots, { recursive: true });
  });

  afterAll(async () => {
    await session?.close();
  });

  it('at 1024×700: layers close from the top, focus comes back, the pin holds, amounts line up, switches are real', async () => {
    const { page } = session;
    await page.setViewportSize({ width: 1024, height: 700 });
    await openView(page, 'Cash Flow');
    await settle(page);

    // Amounts stand in one column whatever stands beside them.
    const rights = await page.locator('.cf-list .cf-amount').evaluateAll((els) => els.map((e) => Math.round(e.getBoundingClientRect().right)));
    expect(rights.length).toBeGreaterThan(20);
    expect(new Set(rights).size).toBe(1);

    // Pinned above the list, the card stays in view while the list scrolls.
    await page.getByTitle('Pin card — stays visible while you scroll').click();
    await page.locator('main').evaluate((m) => m.scrollTo(0, m.scrollHeight));
    const card = await page.locator('.cf-summary').evaluate((e) => e.getBoundingClientRect().top);
    expect(card).toBeGreaterThanOrEqual(0);
    expect(card).toBeLessThan(40);
    await page.getByTitle('Unpin — let card scroll normally').click();
    // Another view opens at its top, not where this one was scrolled to.
    expect(await page.locator('main').evaluate((m) => m.scrollTop)).toBeGreaterThan(100);
    await page.locator('.nav-item', { hasText: 'Bills' }).click();
    await expect.poll(() => page.locator('main').getAttribute('data-view')).toBe('bills');
    expect(await page.locator('main').evaluate((m) => m.scrollTop)).toBe(0);
    await page.locator('.nav-item', { hasText: 'Cash Flow' }).click();
    await settle(page);
    await page.locator('main').evaluate((m) => m.scrollTo(0, 0));

    // A question over an editor: Escape answers the question only, and what
    // was typed stays; the next Escape asks before the typed change goes,
    // and once it is discarded the focus goes back to the row that opened it.
    const row = page.locator('.cf-row-main', { hasText: 'Mortgage' }).first();
    await row.locator('.cf-label').click();
    const editor = page.getByRole('dialog', { name: 'Edit bill' });
    await editor.getByLabel('Label').fill('Mortgage (fixed)');
    await editor.getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('alertdialog').waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('alertdialog').count()).toBe(0);
    expect(await editor.getByLabel('Label').inputValue()).toBe('Mortgage (fixed)');
    await page.keyboard.press('Escape');
    const unsaved = page.getByRole('alertdialog', { name: 'You have changes that are not saved. Discard them?' });
    await unsaved.getByRole('button', { name: 'Discard changes' }).click();
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(await row.evaluate((r) => r === document.activeElement)).toBe(true);

    // The help switch is a check box a pointer can hit where it is drawn.
    await page.locator('.nav-item', { hasText: 'Settings' }).click();
    const help = page.getByRole('checkbox', { name: 'Show help toggle' });
    const [box, track] = [await help.boundingBox(), await help.locator('xpath=following-sibling::label[1]').boundingBox()];
    expect(box!.width).toBeGreaterThanOrEqual(track!.width - 1);
    expect(box!.height).toBeGreaterThanOrEqual(track!.height - 1);
    const before = await help.isChecked();
    await help.click();
    expect(await help.isChecked()).toBe(!before);
    await help.click();
    expect(await help.isChecked()).toBe(before);
  });

  for (const size of sizes) {
    for (const theme of themes) {
      it(`${size.width}×${size.height}, ${theme}: readable, reachable and named`, async () => {
        const { page } = session;
        await page.setViewportSize(size);
        if (!page.url().startsWith(PAGE_ORIGIN)) await page.goto(`${PAGE_ORIGIN}/index.html`);
        // Five years on the chart: its milestone captions of nearby months meet.
        await page.evaluate((t) => {
          localStorage.setItem('tillora_theme', t);
          localStorage.setItem('dashboard_chart_range', '60');
        }, theme);
        await openView(page, 'Dashboard');
        expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe(theme);
        const found: Record<string, unknown> = {};
        for (const view of views) {
          await page.locator('.nav-item', { hasText: view.nav }).click();
          await expect.poll(() => page.locator('main').getAttribute('data-view')).toBe(view.id);
          await settle(page);
          const where = `${view.id}`;
          const faults = await layoutFaults(page);
          if (faults.length > 0) found[`${where} layout`] = faults;
          const violations = await axeViolations(page);
          if (violations.length > 0) found[where] = violations;
          const coversView = await toastCovers(page);
          if (coversView) found[`${where} toast`] = coversView;
          if (shots) await photograph(page, path.join(shots, `${size.width}-${theme}-${view.id}`));
          for (const state of view.states ?? []) {
            await state.enter(page);
            const inState = await axeViolations(page);
            if (inState.length > 0) found[`${where} (${state.name})`] = inState;
            await state.leave(page);
          }
          for (const layer of view.layers) {
            await layer.open(page);
            await expect.poll(() => layerOpen(page)).toBeGreaterThan(0);
            await page.evaluate(() => document.fonts.ready);
            const inLayer = await axeViolations(page, 'layer');
            const covered = await toastCovers(page);
            if (covered) found[`${where} / ${layer.name} toast`] = covered;
            if (inLayer.length > 0) found[`${where} / ${layer.name}`] = inLayer;
            if (shots) writeFileSync(`${path.join(shots, `${size.width}-${theme}-${view.id}-${layer.name.replace(/ /g, '-')}`)}.png`, await page.screenshot());
            // Each Escape closes the topmost layer, and only it.
            for (let open = await layerOpen(page); open > 0; open--) {
              await page.keyboard.press('Escape');
              await expect.poll(() => layerOpen(page)).toBe(open - 1);
            }
          }
        }
        expect(found).toEqual({});
        expect(session.pageErrors).toEqual([]);
      }, 240_000);
    }
  }
});

// Whether a notification shown now would lie over a control (of the view,
// of an open panel or dialog, or of the sidebar): a notification line is put
// in the frame for the measure and taken out.
async function toastCovers(page: Page): Promise<string | null> {
  return page.evaluate(() => {
    const app = document.querySelector('.app');
    if (!app) return null;
    const probe = document.createElement('div');
    probe.className = 'toast toast-success';
    for (const [cls, text] of [['toast-mark', '✓'], ['toast-message', 'Payment mode updated for the account you chose']]) {
      const span = document.createElement('span');
      span.className = cls;
      span.textContent = text;
      probe.appendChild(span);
    }
    app.appendChild(probe);
    const t = probe.getBoundingClientRect();
    const covered: string[] = [];
    for (const el of document.querySelectorAll('button, a[href], input, select, textarea, [role="radio"], [tabindex="0"]')) {
      if (probe.contains(el)) continue;
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      if (t.left < r.right && t.right > r.left && t.top < r.bottom && t.bottom > r.top) {
        covered.push(`${el.tagName.toLowerCase()} "${(el.textContent ?? el.getAttribute('aria-label') ?? '').trim().slice(0, 30)}"`);
      }
    }
    probe.remove();
    return covered.length > 0 ? `a notification (${Math.round(t.left)}–${Math.round(t.right)}, ${Math.round(t.top)}–${Math.round(t.bottom)}) covers ${covered.slice(0, 4).join(', ')}` : null;
  });
}

async function photograph(page: Page, file: string): Promise<void> {
  await page.evaluate(() => document.fonts.ready);
  writeFileSync(`${file}.png`, await page.screenshot());
  const size = page.viewportSize()!;
  const height = await page.locator('main').evaluate((m) => m.scrollHeight);
  if (height > size.height) {
    await page.setViewportSize({ width: size.width, height: Math.min(height, 4000) });
    writeFileSync(`${file}-whole.png`, await page.screenshot());
    await page.setViewportSize(size);
  }
}
