// Harvest's speed in headless Chromium against tillora-server: a realistic
// household with five sandboxes (each stopping a salary and a bill and adding
// a stream and an expense) over the default 40-year horizon.
//
// Measured in the page, with its own clock (performance.now):
// - open → painted: from the click on "Harvest" in the sidebar to the first
//   frame after the comparison chart holds all six lines (live + 5);
// - answer → painted: from the last projection's answer (read and parsed) to
//   that frame;
// - the projection round: from the first projection sent to the last one
//   answered, beside the sum of the six requests' own durations (a round much
//   shorter than the sum means the requests overlapped);
// - the same six projections sent together from Node straight to the server,
//   for the share of the round that the browser's request routing adds;
// - a hover move: from a pointer move over the chart to the first frame after
//   its read-out shows the new month;
// - in the application window, open → painted, and on the way there when the
//   view showed with its lists and when the chart's lines reached the page;
//   then the same with WebKit painting on the processor instead of through
//   the test display's emulated graphics card.
// Prints the medians and writes them to <build>/e2e-artifacts/speed-harvest.json.
// Nothing here asserts a time.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Sandbox } from '../src/answers';
import { Backend, seedRealistic } from '../e2e/backend';
import { median } from '../e2e/harness';
import { openBrowser, PAGE_ORIGIN, Server } from '../e2e/server';
import { AppWindow } from '../e2e/window';
import { reportFigures } from './figures';

const TODAY = '2027-03-15';
const RUNS = 15;
const SANDBOXES = 5;
const home = mkdtempSync(path.join(tmpdir(), 'tillora-harvest-speed-'));
const dbPath = path.join(home, 'tillora.db');
const figures: Record<string, number> = {};
let server: Server;
let context: BrowserContext;
let page: Page;
let api: Backend;
const sandboxIds: number[] = [];

const round1 = (n: number) => Math.round(n * 10) / 10;

beforeAll(async () => {
  server = await Server.start(dbPath, { today: TODAY });
  api = new Backend(server);
  const data = await seedRealistic(api, TODAY);
  const salary = data.streams.find((s) => s.label === 'Salary')!;
  const mortgage = data.bills.find((b) => b.label === 'Mortgage')!;
  for (let i = 0; i < SANDBOXES; i++) {
    const s = await api.post<Sandbox>('/sandboxes', { label: `Plan ${i + 1}` });
    sandboxIds.push(s.id);
    const year = 2030 + i * 3;
    await api.post(`/sandboxes/${s.id}/cutoffs`, { income_stream_id: salary.id, cutoff_month: `${year}-01-01` });
    await api.post(`/sandboxes/${s.id}/bill_stops`, { bill_id: mortgage.id, stop_month: `${year + 5}-06-01` });
    await api.post(`/sandboxes/${s.id}/income_streams`, {
      label: 'Pension', amount: 1800 + i * 100, start_month: `${year}-01-01`, escalation_rate: 0.02,
    });
    await api.post(`/sandboxes/${s.id}/bills`, { label: 'Medicare', amount: 175, start_month: `${year + 2}-01-01` });
  }
  context = await openBrowser(server, { today: TODAY });
  page = context.pages()[0] ?? (await context.newPage());
  await page.addInitScript(() => {
    // When each request left, and when its answer had been read and parsed
    // (the page reads every answer with Response.json).
    const log: { path: string; sent: number; answered: number; bytes: number }[] = [];
    (window as unknown as { fetchLog: typeof log }).fetchLog = log;
    const send = window.fetch.bind(window);
    window.fetch = async (input, init) => {
      const entry = { path: new URL(String(input), location.href).pathname, sent: performance.now(), answered: NaN, bytes: 0 };
      log.push(entry);
      const res = await send(input, init);
      const read = res.json.bind(res);
      res.json = async () => {
        const text = await res.clone().text();
        const value: unknown = await read();
        entry.bytes = text.length;
        entry.answered = performance.now();
        return value;
      };
      return res;
    };
  });
  await page.goto(`${PAGE_ORIGIN}/index.html`);
  await page.locator('nav.sidebar').waitFor();
});

afterAll(async () => {
  await context?.close();
  await server?.stop();
  reportFigures('harvest', figures, 'Harvest speed:');
  // WebKit's helper processes may still be writing their caches for a moment
  // after the window has closed.
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

interface WindowOpening {
  painted: number;
  listed: number;
  inPage: number;
}

interface Opening {
  bytes: number;
  openToPaint: number;
  answerToPaint: number;
  round: number;
  requestSum: number;
  projections: number;
}

// Clicks "Harvest" and waits, in the page, for the frame after the chart
// holds every line.
function openHarvest(lines: number): Promise<Opening> {
  return page.evaluate((wanted) => new Promise<Opening>((resolve) => {
    const log = (window as unknown as { fetchLog: { path: string; sent: number; answered: number; bytes: number }[] }).fetchLog;
    log.splice(0);
    const nav = [...document.querySelectorAll<HTMLButtonElement>('.nav-item')].find((b) => b.textContent?.includes('Harvest'))!;
    const drawn = () => document.querySelectorAll('.harvest-chart .chart-series').length === wanted;
    const start = performance.now();
    const finish = () => {
      // The frame after the one that drew the chart: it has been painted.
      requestAnimationFrame(() => setTimeout(() => {
        const painted = performance.now();
        const projections = log.filter((e) => e.path === '/projection');
        const firstSent = Math.min(...projections.map((e) => e.sent));
        const lastAnswer = Math.max(...projections.map((e) => e.answered));
        resolve({
          bytes: projections.reduce((sum, e) => sum + e.bytes, 0),
          openToPaint: painted - start,
          answerToPaint: painted - lastAnswer,
          round: lastAnswer - firstSent,
          requestSum: projections.reduce((sum, e) => sum + (e.answered - e.sent), 0),
          projections: projections.length,
        });
      }, 0));
    };
    const observer = new MutationObserver(() => {
      if (!drawn()) return;
      observer.disconnect();
      requestAnimationFrame(finish);
    });
    observer.observe(document.body, { subtree: true, childList: true });
    nav.click();
  }), lines);
}

// Moves the pointer over the chart to point `i` and waits for the frame
// after the read-out shows that point's month.
function hoverMove(i: number): Promise<number> {
  return page.evaluate((index) => new Promise<number>((resolve) => {
    const svg = document.querySelector<SVGSVGElement>('.harvest-chart svg')!;
    const box = svg.getBoundingClientRect();
    // The default range shows 60 months.
    const count = 60;
    const x = box.left + ((72 + (index / (count - 1)) * 608) / 700) * box.width;
    const before = document.querySelector('.chart-tooltip-month')?.textContent ?? null;
    const start = performance.now();
    const observer = new MutationObserver(() => {
      const now = document.querySelector('.chart-tooltip-month')?.textContent ?? null;
      if (now === null || now === before) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    });
    observer.observe(svg.parentElement!, { subtree: true, childList: true, characterData: true });
    svg.dispatchEvent(new PointerEvent('pointermove', { clientX: x, clientY: box.top + box.height / 2, bubbles: true }));
  }), i);
}

it('opens Harvest with five sandboxes over 40 years', async () => {
  const openings: Opening[] = [];
  for (let run = 0; run <= RUNS; run++) {
    await page.locator('.nav-item', { hasText: 'Bills' }).click();
    const opening = await openHarvest(SANDBOXES + 1);
    expect(opening.projections).toBe(SANDBOXES + 1);
    if (run > 0) openings.push(opening); // the first opening warms up
  }

  const hovers: number[] = [];
  for (let i = 0; i < 40; i++) hovers.push(await hoverMove((i * 7) % 60));

  // The same six projections sent together straight from here to the
  // server, without the browser and its request routing.
  const direct: number[] = [];
  for (let run = 0; run < 5; run++) {
    const t = performance.now();
    await Promise.all([{}, ...sandboxIds.map((id) => ({ sandbox_id: id }))].map((req) => api.post('/projection', req)));
    direct.push(performance.now() - t);
  }

  const horizon = await page.evaluate(async () => {
    const res = await fetch('/projection', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
    return Object.keys(((await res.json()) as { months: Record<string, unknown> }).months).length;
  });
  Object.assign(figures, {
    sandboxes: SANDBOXES,
    months_projected: horizon,
    projection_answer_bytes_per_opening: openings[0].bytes,
    runs: openings.length,
    median_open_to_chart_painted_ms: round1(median(openings.map((o) => o.openToPaint))),
    median_last_answer_to_chart_painted_ms: round1(median(openings.map((o) => o.answerToPaint))),
    median_projection_round_ms: round1(median(openings.map((o) => o.round))),
    median_sum_of_projection_requests_ms: round1(median(openings.map((o) => o.requestSum))),
    median_same_round_sent_from_node_ms: round1(median(direct)),
    median_hover_move_ms: round1(median(hovers)),
    hover_moves: hovers.length,
  });
});

// The same opening in the application window, where the page reaches the
// back end over the command bridge (the shipped transport). Figures are named
// `<prefix>median_...`.
async function measureWindow(folder: string, prefix: string) {
  const win = await AppWindow.open({ dbPath, home: path.join(home, folder), today: TODAY });
  try {
    await win.find("//nav[contains(@class,'sidebar')]", 60_000);
    const times: WindowOpening[] = [];
    for (let run = 0; run <= RUNS; run++) {
      await win.exec(`
        [...document.querySelectorAll('.nav-item')].find((b) => b.textContent.includes('Bills')).click();
        requestAnimationFrame(() => done(null));`);
      // Besides the painted frame: when the view showed with its lists (the
      // projections sent by then), and when the chart's lines were put on the
      // page (every projection answered, read and drawn by React).
      const ms = await win.exec<WindowOpening>(`
        const nav = [...document.querySelectorAll('.nav-item')].find((b) => b.textContent.includes('Harvest'));
        const drawn = () => document.querySelectorAll('.harvest-chart .chart-series').length === arguments[0];
        const start = performance.now();
        let listed = NaN;
        const observer = new MutationObserver(() => {
          if (Number.isNaN(listed) && document.querySelector('.harvest-header')) listed = performance.now() - start;
          if (!drawn()) return;
          const inPage = performance.now() - start;
          observer.disconnect();
          requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => done({
            painted: performance.now() - start, listed, inPage,
          }), 0)));
        });
        observer.observe(document.body, { subtree: true, childList: true });
        nav.click();`, SANDBOXES + 1);
      if (run > 0) times.push(ms);
    }
    // The floor of the last step: two frames of the open view with nothing
    // changed, as the opening waits for them after the chart is on the page.
    const frames: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      frames.push(await win.exec<number>(`
        const start = performance.now();
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0)));`));
    }
    figures[`${prefix}runs`] = times.length;
    figures[`${prefix}median_two_frames_unchanged_ms`] = round1(median(frames));
    figures[`${prefix}median_open_to_chart_painted_ms`] = round1(median(times.map((t) => t.painted)));
    figures[`${prefix}median_open_to_lists_shown_ms`] = round1(median(times.map((t) => t.listed)));
    figures[`${prefix}median_open_to_chart_in_page_ms`] = round1(median(times.map((t) => t.inPage)));
  } finally {
    await win.close();
  }
}

it('opens Harvest in the application window', async () => {
  await context.close();
  await server.stop();
  await measureWindow('window', 'window_');
});

// The test display has no graphics card: WebKit paints through an emulated
// one (Mesa's software GL). Beside it, the same window painting on the
// processor, which shows how much of the painted figure is that emulation.
it('opens Harvest in the application window painting on the processor', async () => {
  const before = process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING;
  process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING = '1';
  try {
    await measureWindow('window-cpu', 'window_cpu_painting_');
  } finally {
    if (before === undefined) delete process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING;
    else process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING = before;
  }
});
