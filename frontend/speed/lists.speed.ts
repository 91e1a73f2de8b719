// The long lists at 100, 1,000 and 5,000 bills (e2e/household.ts, a
// 10-year forecast each; `LIST_HOUSEHOLDS=100,5000` chooses), in headless
// Chromium against `tillora-server`:
// - `list_bills` over HTTP (kept-alive, from Node): its median time and size;
// - Bills opened from the sidebar: from the click to the frame painted after
//   the table's rows are in the page;
// - Cash Flow's "Next month": from the click, and from the month's answer, to
//   the frame painted after the checklist was drawn;
// - Cash Flow's first opening after the page starts (the Dashboard shown,
//   its forecast on its way): from the month's answer to the painted frame;
// - the rows each of them put in the page.
// Each household's figures are printed beside the 100-bill household's, as
// ratios, and written to <build>/e2e-artifacts/speed-lists.json. Nothing here
// asserts a time.
import { loadavg } from 'node:os';
import type { Page } from 'playwright-core';
import { afterAll, expect, it } from 'vitest';
import { median } from '../e2e/harness';
import { PAGE_ORIGIN } from '../e2e/server';
import { startSession } from '../e2e/session';
import { seedLargeHousehold } from '../e2e/household';
import { reportFigures } from './figures';

const TODAY = '2027-03-15';
const YEARS = 10;
const RUNS = Number(process.env.SPEED_RUNS ?? 9);
const HOUSEHOLDS = (process.env.LIST_HOUSEHOLDS ?? '100,1000,5000').split(',').map(Number);

const figures: Record<string, Record<string, number>> = {};
const round = (n: number) => Math.round(n * 10) / 10;

declare global {
  interface Window {
    __listAnswers: { path: string; at: number }[];
    __listPainted: (ready: () => boolean) => Promise<{ committed: number; painted: number }>;
  }
}

// In the page before its scripts: notes when each month's answer has been
// read, and offers a wait for the frame painted once `ready` holds.
function instrument() {
  window.__listAnswers = [];
  const fetchBefore = window.fetch.bind(window);
  window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const res = await fetchBefore(input, init);
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url, location.href);
    if (url.pathname === '/this_month') {
      const read = res.json.bind(res);
      res.json = async () => {
        const value: unknown = await read();
        window.__listAnswers.push({ path: url.pathname, at: performance.now() });
        return value;
      };
    }
    return res;
  };
  window.__listPainted = (ready) =>
    new Promise((resolve) => {
      const done = () => {
        const committed = performance.now();
        requestAnimationFrame(() => setTimeout(() => resolve({ committed, painted: performance.now() }), 0));
      };
      if (ready()) return done();
      const observer = new MutationObserver(() => {
        if (!ready()) return;
        observer.disconnect();
        done();
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
}

async function httpListBills(port: number): Promise<{ ms: number; bytes: number }> {
  const times: number[] = [];
  let bytes = 0;
  for (let i = 0; i < RUNS + 2; i++) {
    const t0 = performance.now();
    const res = await fetch(`http://127.0.0.1:${port}/bills`);
    const text = await res.text();
    if (!res.ok) throw new Error(`list_bills: ${res.status} ${text}`);
    if (i >= 2) times.push(performance.now() - t0);
    bytes = Buffer.byteLength(text);
  }
  return { ms: median(times), bytes };
}

async function navigate(page: Page, label: string) {
  await page.evaluate((text) => {
    [...document.querySelectorAll<HTMLButtonElement>('.nav-item')].find((b) => b.textContent?.includes(text))!.click();
  }, label);
}

async function billsOpening(page: Page): Promise<{ click: number; rows: number }> {
  const clicks: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    await navigate(page, 'Settings');
    await page.locator('.bills-view').waitFor({ state: 'detached' });
    clicks.push(await page.evaluate(async () => {
      const painted = window.__listPainted(() => document.querySelector('.bills-view tbody tr') !== null);
      const clicked = performance.now();
      [...document.querySelectorAll<HTMLButtonElement>('.nav-item')].find((b) => b.textContent?.includes('Bills'))!.click();
      return (await painted).painted - clicked;
    }));
  }
  return { click: median(clicks), rows: await page.locator('.bills-view tbody tr').count() };
}

async function cashFlowFirstOpening(page: Page): Promise<number> {
  const opens: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    await page.reload();
    await page.locator('.nav-item', { hasText: 'Cash Flow' }).waitFor();
    opens.push(await page.evaluate(async () => {
      const before = window.__listAnswers.length;
      const painted = window.__listPainted(() => {
        const strip = document.querySelector('.cf-strip');
        return document.querySelector('.cf-loading') === null && (strip?.textContent ?? '').includes('settled');
      });
      [...document.querySelectorAll<HTMLButtonElement>('.nav-item')].find((b) => b.textContent?.includes('Cash Flow'))!.click();
      const at = await painted;
      return at.painted - window.__listAnswers.slice(before).find((a) => a.path === '/this_month')!.at;
    }));
  }
  return median(opens);
}

const monthLong = (offset: number) =>
  new Date(2027, 2 + offset, 1).toLocaleDateString('en-US', { month: 'long', year: 'numeric' });

async function cashFlowSteps(page: Page): Promise<{ click: number; answer: number; rows: number }> {
  await navigate(page, 'Cash Flow');
  await page.locator('.cf-section').first().waitFor();
  const clicks: number[] = [];
  const answers: number[] = [];
  for (let i = 1; i <= RUNS + 1; i++) {
    const step = await page.evaluate(async (text) => {
      const before = window.__listAnswers.length;
      const painted = window.__listPainted(() => {
        const strip = document.querySelector('.cf-strip');
        return document.querySelector('.cf-loading') === null && (strip?.textContent ?? '').includes(text);
      });
      const clicked = performance.now();
      document.querySelector<HTMLButtonElement>('button[aria-label="Next month"]')!.click();
      const at = await painted;
      const answered = window.__listAnswers.slice(before).find((a) => a.path === '/this_month')!.at;
      return { click: at.painted - clicked, answer: at.painted - answered };
    }, `Forecast for ${monthLong(i)}`);
    if (i === 1) continue; // the first step after opening
    clicks.push(step.click);
    answers.push(step.answer);
  }
  return { click: median(clicks), answer: median(answers), rows: await page.locator('.cf-row').count() };
}

afterAll(() => {
  const base = figures[String(HOUSEHOLDS[0])];
  if (base)
    for (const f of Object.values(figures))
      for (const key of ['bills_open_click_to_paint_ms', 'cashflow_next_month_click_to_paint_ms', 'http_list_bills_ms'])
        f[`${key.replace(/_ms$/, '')}_ratio_to_${HOUSEHOLDS[0]}`] = round((f[key] / base[key]) * 10) / 10;
  reportFigures('lists', figures, 'Long lists (ms, medians; bytes; rows in the page):');
});

for (const bills of HOUSEHOLDS) {
  it(`${bills} bills`, async () => {
    const session = await startSession(`lists-${bills}`, {
      today: TODAY,
      seed: (api) => seedLargeHousehold(api, TODAY, bills, YEARS),
    });
    try {
      const { page, server } = session;
      const f: Record<string, number> = {};
      const list = await httpListBills(server.port);
      f.http_list_bills_ms = round(list.ms);
      f.http_list_bills_bytes = list.bytes;

      await page.addInitScript(instrument);
      await page.goto(`${PAGE_ORIGIN}/index.html`);
      await page.locator('.nav-item', { hasText: 'Bills' }).waitFor();

      f.cashflow_first_open_answer_to_paint_ms = round(await cashFlowFirstOpening(page));

      const opened = await billsOpening(page);
      f.bills_open_click_to_paint_ms = round(opened.click);
      f.bills_rows_in_page = opened.rows;

      const steps = await cashFlowSteps(page);
      f.cashflow_next_month_click_to_paint_ms = round(steps.click);
      f.cashflow_next_month_answer_to_paint_ms = round(steps.answer);
      f.cashflow_rows_in_page = steps.rows;
      f.load_average_1m = round(loadavg()[0]);
      figures[String(bills)] = f;
      expect(session.pageErrors).toEqual([]);
    } finally {
      await session.close();
    }
  });
}
