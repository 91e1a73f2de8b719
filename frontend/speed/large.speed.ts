// The Dashboard and Cash Flow on large households (e2e/household.ts), in
// headless Chromium against `tillora-server`: 1,000 bills over 40 years and
// 5,000 bills over 10 years (`LARGE_HOUSEHOLDS=1000x40,5000x10` chooses).
// For each:
// - `project` over HTTP (kept-alive, from Node): the whole document and the
//   store's own request, each its median time and answer size;
// - the Dashboard's start-up: from the page's document read (its script
//   starts) to the frame after the chart's first lines were drawn;
// - the Dashboard's Refresh: from the click, and from the projection's
//   answer, to the frame after the view drew it;
// - the Dashboard shown again from the sidebar: from the click to the
//   painted chart, and the `project` requests that showing sent;
// - Cash Flow's "Next month": from the click, and from the month's answer,
//   to the frame after the checklist was drawn, and from the answer to the
//   checklist in the page (the page's own work, before the browser's frame).
// Prints the medians and writes them to <build>/e2e-artifacts/speed-large.json.
// Nothing here asserts a time.
import { loadavg } from 'node:os';
import type { Page } from 'playwright-core';
import { afterAll, expect, it } from 'vitest';
import { median } from '../e2e/harness';
import { PAGE_ORIGIN } from '../e2e/server';
import { startSession } from '../e2e/session';
import { seedLargeHousehold } from '../e2e/household';
import { reportFigures } from './figures';

const TODAY = '2027-03-15';
const RUNS = Number(process.env.SPEED_RUNS ?? 9);
const HOUSEHOLDS = (process.env.LARGE_HOUSEHOLDS ?? '1000x40,5000x10').split(',').map((h) => h.split('x').map(Number));

const figures: Record<string, Record<string, number>> = {};
const round = (n: number) => Math.round(n * 10) / 10;

declare global {
  interface Window {
    __answers: { path: string; at: number; body: string }[];
    __painted: (ready: () => boolean) => Promise<{ committed: number; painted: number }>;
    __firstChart: Promise<number>;
    __started: number;
  }
}

// In the page before its scripts: notes when each answer of `project` or
// `this_month` has been read, with the request's body; offers a wait for the
// frame painted once `ready` holds after a change of the page.
function instrument() {
  window.__answers = [];
  const fetchBefore = window.fetch.bind(window);
  window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const res = await fetchBefore(input, init);
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url, location.href);
    if (url.pathname === '/projection' || url.pathname === '/this_month') {
      const read = res.json.bind(res);
      res.json = async () => {
        const value: unknown = await read();
        window.__answers.push({ path: url.pathname, at: performance.now(), body: String(init?.body ?? '') });
        return value;
      };
    }
    return res;
  };
  window.__painted = (ready) =>
    new Promise((resolve) => {
      const done = () => {
        const committed = performance.now();
        requestAnimationFrame(() => setTimeout(() => resolve({ committed, painted: performance.now() }), 0));
      };
      const observer = new MutationObserver(() => {
        if (!ready()) return;
        observer.disconnect();
        done();
      });
      observer.observe(document.body ?? document, { subtree: true, childList: true, characterData: true, attributes: true });
    });
  // Watched from before the page's script runs: the time from the page's
  // document read (its script then starts) to the frame painted after the
  // chart's first lines were drawn. The page's files come through the test
  // browser's request routing, slow and far from the window's, so the time
  // before is left out.
  document.addEventListener('DOMContentLoaded', () => (window.__started = performance.now()));
  window.__firstChart = window.__painted(() => document.querySelector('.chart-series') !== null)
    .then((at) => at.painted - window.__started);
}

async function httpProject(port: number, body: unknown): Promise<{ ms: number; bytes: number }> {
  const times: number[] = [];
  let bytes = 0;
  for (let i = 0; i < RUNS + 2; i++) {
    const t0 = performance.now();
    const res = await fetch(`http://127.0.0.1:${port}/projection`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
    });
    const text = await res.text();
    if (!res.ok) throw new Error(`project: ${res.status} ${text}`);
    if (i >= 2) times.push(performance.now() - t0);
    bytes = Buffer.byteLength(text);
  }
  return { ms: median(times), bytes };
}

// The body the page's store sent with its last `project` request.
async function storeRequest(page: Page): Promise<unknown> {
  const body = await page.evaluate(() => [...window.__answers].reverse().find((a) => a.path === '/projection')?.body ?? '{}');
  return JSON.parse(body || '{}');
}

async function dashboardColdStart(page: Page): Promise<number> {
  await page.reload();
  return page.evaluate(() => window.__firstChart);
}

async function dashboardRefresh(page: Page): Promise<{ click: number; answer: number }> {
  return page.evaluate(async () => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('Refresh'))!;
    const before = window.__answers.length;
    let pressed = false;
    const painted = window.__painted(() => {
      if (!pressed && button.disabled) pressed = true;
      return pressed && !button.disabled && window.__answers.length > before;
    });
    const clicked = performance.now();
    button.click();
    const at = await painted;
    return { click: at.painted - clicked, answer: at.painted - window.__answers[window.__answers.length - 1].at };
  });
}

async function showAgain(page: Page): Promise<{ click: number; requests: number }> {
  await page.locator('.nav-item', { hasText: 'Settings' }).click();
  await page.locator('.dashboard').waitFor({ state: 'detached' });
  return page.evaluate(async () => {
    const before = window.__answers.length;
    const painted = window.__painted(() => document.querySelector('.chart-series') !== null);
    const nav = [...document.querySelectorAll<HTMLButtonElement>('.nav-item')].find((b) => b.textContent?.includes('Dashboard'))!;
    const clicked = performance.now();
    nav.click();
    const at = await painted;
    // Whatever the showing asks for has been asked once the frame is painted
    // and the answers that were on their way have come.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    return { click: at.painted - clicked, requests: window.__answers.slice(before).filter((a) => a.path === '/projection').length };
  });
}

const monthLong = (offset: number) =>
  new Date(2027, 2 + offset, 1).toLocaleDateString('en-US', { month: 'long', year: 'numeric' });

async function cashFlowSteps(page: Page): Promise<{ click: number; answer: number; dom: number; rows: number }> {
  await page.locator('.nav-item', { hasText: 'Cash Flow' }).click();
  await page.locator('.cf-section').first().waitFor();
  const clicks: number[] = [];
  const answers: number[] = [];
  const doms: number[] = [];
  for (let i = 1; i <= RUNS + 1; i++) {
    const step = await page.evaluate(async (text) => {
      const before = window.__answers.length;
      const painted = window.__painted(() => {
        const strip = document.querySelector('.cf-strip');
        return document.querySelector('.cf-loading') === null && (strip?.textContent ?? '').includes(text);
      });
      const clicked = performance.now();
      document.querySelector<HTMLButtonElement>('button[aria-label="Next month"]')!.click();
      const at = await painted;
      const answered = window.__answers.slice(before).find((a) => a.path === '/this_month')!.at;
      return { click: at.painted - clicked, answer: at.painted - answered, dom: at.committed - answered };
    }, `Forecast for ${monthLong(i)}`);
    if (i === 1) continue; // the first step after opening
    clicks.push(step.click);
    answers.push(step.answer);
    doms.push(step.dom);
  }
  return { click: median(clicks), answer: median(answers), dom: median(doms), rows: await page.locator('.cf-row').count() };
}

afterAll(() => {
  reportFigures('large', figures, 'Large households (ms, medians; bytes):');
});

for (const [bills, years] of HOUSEHOLDS) {
  it(`${bills} bills over ${years} years`, async () => {
    const session = await startSession(`large-${bills}`, {
      today: TODAY,
      seed: (api) => seedLargeHousehold(api, TODAY, bills, years),
    });
    try {
      const { page, server } = session;
      const f: Record<string, number> = {};
      const whole = await httpProject(server.port, {});
      f.http_project_whole_ms = round(whole.ms);
      f.http_project_whole_bytes = whole.bytes;

      await page.addInitScript(instrument);
      await page.goto(`${PAGE_ORIGIN}/index.html`);
      await page.evaluate(() => localStorage.setItem('dashboard_chart_range', 'null'));
      const cold: number[] = [];
      for (let i = 0; i < RUNS; i++) cold.push(await dashboardColdStart(page));
      f.dashboard_start_to_chart_paint_ms = round(median(cold));

      const store = await storeRequest(page);
      const stored = await httpProject(server.port, store);
      f.http_project_store_ms = round(stored.ms);
      f.http_project_store_bytes = stored.bytes;

      const refreshClicks: number[] = [];
      const refreshAnswers: number[] = [];
      for (let i = 0; i < RUNS; i++) {
        const r = await dashboardRefresh(page);
        refreshClicks.push(r.click);
        refreshAnswers.push(r.answer);
      }
      f.dashboard_refresh_click_to_paint_ms = round(median(refreshClicks));
      f.dashboard_refresh_answer_to_paint_ms = round(median(refreshAnswers));

      const again: number[] = [];
      let requests = 0;
      for (let i = 0; i < 3; i++) {
        const shown = await showAgain(page);
        again.push(shown.click);
        requests = Math.max(requests, shown.requests);
      }
      f.dashboard_shown_again_click_to_paint_ms = round(median(again));
      f.dashboard_shown_again_project_requests = requests;

      const steps = await cashFlowSteps(page);
      f.cashflow_next_month_click_to_paint_ms = round(steps.click);
      f.cashflow_next_month_answer_to_paint_ms = round(steps.answer);
      f.cashflow_next_month_answer_to_dom_ms = round(steps.dom);
      f.cashflow_rows = steps.rows;
      f.load_average_1m = round(loadavg()[0]);
      figures[`${bills}x${years}`] = f;
      expect(session.pageErrors).toEqual([]);
    } finally {
      await session.close();
    }
  });
}
