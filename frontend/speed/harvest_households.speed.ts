// Harvest at 100 and 5,000 bills (e2e/household.ts, a 10-year forecast each;
// `HARVEST_HOUSEHOLDS=100,5000` chooses), five sandboxes each, in headless
// Chromium against `tillora-server`:
// - open → painted: from the click on "Harvest" in the sidebar to the frame
//   painted after the comparison chart holds all six lines (live + 5);
// - the projection round: from the first projection sent to the last one
//   read, and how many projections an opening sends;
// - the same sandboxes' projections sent together from Node, with and
//   without the live one, for what the back end alone takes;
// - in the application window (after a build of the shell), open → painted
//   again, the page reaching the back end over the command bridge
//   (`HARVEST_WINDOW=0` leaves it out).
// Each household's figures are printed beside the first household's, as
// ratios, and written to <build>/e2e-artifacts/speed-harvest-households.json.
// Nothing here asserts a time.
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, expect, it } from 'vitest';
import type { Bill, IncomeStream, Sandbox } from '../src/answers';
import type { Backend } from '../e2e/backend';
import { median } from '../e2e/harness';
import { seedLargeHousehold } from '../e2e/household';
import { PAGE_ORIGIN } from '../e2e/server';
import { startSession, withBackend } from '../e2e/session';
import { AppWindow } from '../e2e/window';
import { reportFigures } from './figures';

const TODAY = '2027-03-15';
const YEARS = 10;
const SANDBOXES = 5;
const RUNS = Number(process.env.SPEED_RUNS ?? 9);
const HOUSEHOLDS = (process.env.HARVEST_HOUSEHOLDS ?? '100,5000').split(',').map(Number);

const figures: Record<string, Record<string, number>> = {};
const home = mkdtempSync(path.join(tmpdir(), 'tillora-harvest-households-'));
const round = (n: number) => Math.round(n * 10) / 10;

// Five sandboxes, each stopping the salary and the mortgage and adding a
// pension and an expense, years apart.
async function seedSandboxes(api: Backend): Promise<number[]> {
  const streams = await api.get<IncomeStream[]>('/income_streams');
  const bills = await api.get<Bill[]>('/bills');
  const salary = streams.find((s) => s.label === 'Salary')!;
  const mortgage = bills.find((b) => b.label === 'Mortgage')!;
  const ids: number[] = [];
  for (let i = 0; i < SANDBOXES; i++) {
    const s = await api.post<Sandbox>('/sandboxes', { label: `Plan ${i + 1}` });
    ids.push(s.id);
    const year = 2029 + i;
    await api.post(`/sandboxes/${s.id}/cutoffs`, { income_stream_id: salary.id, cutoff_month: `${year}-01-01` });
    await api.post(`/sandboxes/${s.id}/bill_stops`, { bill_id: mortgage.id, stop_month: `${year + 2}-06-01` });
    await api.post(`/sandboxes/${s.id}/income_streams`, {
      label: 'Pension', amount: 1800 + i * 100, start_month: `${year}-01-01`, escalation_rate: 0.02,
    });
    await api.post(`/sandboxes/${s.id}/bills`, { label: 'Medicare', amount: 175, start_month: `${year + 1}-01-01` });
  }
  return ids;
}

declare global {
  interface Window {
    __harvestLog: { path: string; sent: number; answered: number }[];
  }
}

// In the page before its scripts: when each projection left and when its
// answer had been read (the page reads every answer with Response.json).
function instrument() {
  window.__harvestLog = [];
  const send = window.fetch.bind(window);
  window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url, location.href);
    const entry = { path: url.pathname, sent: performance.now(), answered: NaN };
    window.__harvestLog.push(entry);
    const res = await send(input, init);
    const read = res.json.bind(res);
    res.json = async () => {
      const value: unknown = await read();
      entry.answered = performance.now();
      return value;
    };
    return res;
  };
}

interface Opening {
  openToPaint: number;
  round: number;
  projections: number;
}

// Clicks "Harvest" and waits for the frame painted after the chart holds
// every line.
function openHarvest(page: Page, lines: number): Promise<Opening> {
  return page.evaluate((wanted) => new Promise<Opening>((resolve) => {
    window.__harvestLog.splice(0);
    const nav = [...document.querySelectorAll<HTMLButtonElement>('.nav-item')].find((b) => b.textContent?.includes('Harvest'))!;
    const drawn = () => document.querySelectorAll('.harvest-chart .chart-series').length === wanted;
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (!drawn()) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => {
        const painted = performance.now();
        const projections = window.__harvestLog.filter((e) => e.path === '/projection');
        const first = projections.length ? Math.min(...projections.map((e) => e.sent)) : painted;
        const last = projections.length ? Math.max(...projections.map((e) => e.answered)) : painted;
        resolve({ openToPaint: painted - start, round: last - first, projections: projections.length });
      }, 0));
    });
    observer.observe(document.body, { subtree: true, childList: true });
    nav.click();
  }), lines);
}

afterAll(() => {
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  const base = figures[String(HOUSEHOLDS[0])];
  if (base)
    for (const f of Object.values(figures))
      for (const key of ['open_click_to_paint_ms', 'window_open_click_to_paint_ms', 'projection_round_ms', 'node_sandboxes_and_live_ms'])
        f[`${key.replace(/_ms$/, '')}_ratio_to_${HOUSEHOLDS[0]}`] = Math.round((f[key] / base[key]) * 100) / 100;
  reportFigures('harvest-households', figures, 'Harvest by household (ms, medians):');
});

// The same opening in the application window.
async function windowOpenings(dbPath: string, folder: string): Promise<number> {
  const win = await AppWindow.open({ dbPath, home: path.join(home, folder), today: TODAY });
  try {
    await win.find("//nav[contains(@class,'sidebar')]", 120_000);
    const times: number[] = [];
    for (let run = 0; run <= RUNS; run++) {
      await win.exec(`
        [...document.querySelectorAll('.nav-item')].find((b) => b.textContent.includes('Bills')).click();
        requestAnimationFrame(() => done(null));`);
      const ms = await win.exec<number>(`
        const nav = [...document.querySelectorAll('.nav-item')].find((b) => b.textContent.includes('Harvest'));
        const drawn = () => document.querySelectorAll('.harvest-chart .chart-series').length === arguments[0];
        const start = performance.now();
        const observer = new MutationObserver(() => {
          if (!drawn()) return;
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
        });
        observer.observe(document.body, { subtree: true, childList: true });
        nav.click();`, SANDBOXES + 1);
      if (run > 0) times.push(ms);
    }
    return round(median(times));
  } finally {
    await win.close();
  }
}

for (const bills of HOUSEHOLDS) {
  it(`${bills} bills`, async () => {
    const file = path.join(home, `household-${bills}.db`);
    const sandboxIds = await withBackend(file, TODAY, async (api) => {
      await seedLargeHousehold(api, TODAY, bills, YEARS);
      return seedSandboxes(api);
    });
    const session = await startSession(`harvest-${bills}`, { today: TODAY, prepare: (dbPath) => copyFileSync(file, dbPath) });
    const f: Record<string, number> = {};
    try {
      const { page, api } = session;
      await page.addInitScript(instrument);
      await page.goto(`${PAGE_ORIGIN}/index.html`);
      await page.locator('.nav-item', { hasText: 'Bills' }).waitFor();

      const openings: Opening[] = [];
      for (let run = 0; run <= RUNS; run++) {
        await page.locator('.nav-item', { hasText: 'Bills' }).click();
        const opening = await openHarvest(page, SANDBOXES + 1);
        if (run > 0) openings.push(opening); // the first opening warms up
      }
      f.open_click_to_paint_ms = round(median(openings.map((o) => o.openToPaint)));
      f.projection_round_ms = round(median(openings.map((o) => o.round)));
      f.projections_per_opening = median(openings.map((o) => o.projections));

      // The back end alone: the sandboxes' projections sent together, with
      // and without the live one, as the page asks for them.
      const together = async (live: boolean) => {
        const times: number[] = [];
        for (let run = 0; run < 5; run++) {
          const t = performance.now();
          await Promise.all([
            ...(live ? [{ bills_applied: 'none' }] : []),
            ...sandboxIds.map((id) => ({ sandbox_id: id, bills_applied: 'none' })),
          ].map((req) => api.post('/projection', req)));
          times.push(performance.now() - t);
        }
        return round(median(times));
      };
      f.node_sandboxes_and_live_ms = await together(true);
      f.node_sandboxes_only_ms = await together(false);
      expect(session.pageErrors).toEqual([]);
    } finally {
      await session.close();
    }
    if (process.env.HARVEST_WINDOW !== '0') {
      const windowDb = path.join(home, `window-${bills}`, 'tillora.db');
      mkdirSync(path.dirname(windowDb), { recursive: true });
      copyFileSync(file, windowDb);
      f.window_open_click_to_paint_ms = await windowOpenings(windowDb, `window-${bills}/app`);
    }
    f.load_average_1m = round(loadavg()[0]);
    figures[String(bills)] = f;
  }, 1_200_000); // seeding thousands of bills takes minutes on a busy machine
}
