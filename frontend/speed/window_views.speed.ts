// How soon each view draws in the real window (WebKitGTK under Xvfb, over the
// command bridge) at 100 bills (e2e/household.ts, 10 years;
// `VIEW_HOUSEHOLDS=100,1000` chooses), with the renderer's own start-up cost
// kept apart. Measured and printed, never asserted:
// - Cash Flow's first opening (from its month's answer), its "Next month"
//   (from the click and from the answer), Accounts and Bills opened from the
//   sidebar (from the click, and from the answer where opening asks one), each
//   to the frame painted after the view's rows are in the page;
// - each split in two: the page's own part (to the moment the rows are in
//   the page, React's drawing included) and the browser's (from there to the
//   painted frame: style, layout, paint and the compositor); the browser's
//   part again, warm: up to the next frame's start (its animation-frame
//   callbacks: WebKit's style and layout of the change mostly run before
//   it, and the wait for the frame), the layout still left at that start
//   (asked for there), and from there to the painted frame (painting and
//   compositing);
// - each the first time this web process draws it ("cold": the software
//   renderer meets the view's content for the first time, compiling the
//   shaders it needs) against later times ("warm": the median of the
//   repeats, Cash Flow's first opening after a reload of the page);
// - all of it twice: with the window's compositing as it runs (GL, on Mesa's
//   software rasterizer) and with compositing turned off
//   (WEBKIT_DISABLE_COMPOSITING_MODE=1: no GL, so no shaders at all).
// Figures go to <build>/e2e-artifacts/speed-window-views.json.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, it } from 'vitest';
import { median } from '../e2e/harness';
import { seedLargeHousehold } from '../e2e/household';
import { withBackend } from '../e2e/session';
import { AppWindow } from '../e2e/window';
import { measureOrBusy, speedBudgetMs } from './busy';
import { reportFigures } from './figures';
import { nav, type Timed, timed } from './viewTimed';

const today = '2027-03-15';
const households = (process.env.VIEW_HOUSEHOLDS ?? '100').split(',').map(Number);
const REPEATS = 7;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const home = mkdtempSync(path.join(tmpdir(), 'tillora-window-views-'));
const figures: Record<string, unknown> = {};
const round = (n: number) => Math.round(n * 10) / 10;

afterAll(() => {
  rmSync(home, { recursive: true, force: true });
  reportFigures('window-views', figures);
});

const READY = {
  cashflowOpen: `() => document.querySelector('.cf-loading') === null && document.querySelector('.cf-row') !== null`,
  accounts: `() => document.querySelector('.accounts-view tbody tr') !== null`,
  bills: `() => document.querySelector('.bills-view tbody tr') !== null`,
};
const monthLong = (offset: number) =>
  new Date(2027, 2 + offset, 1).toLocaleDateString('en-US', { month: 'long', year: 'numeric' });
const stepReady = (offset: number) =>
  `() => document.querySelector('.cf-loading') === null && (document.querySelector('.cf-strip')?.textContent ?? '').includes(${JSON.stringify(`Forecast for ${monthLong(offset)}`)})`;

// One measure's figures: from the click (or the answer) to the painted frame,
// and the browser's part of it, for the first time and the later ones.
function summary(first: Timed, later: Timed[], from: 'start' | 'answered') {
  if (from === 'answered' && [first, ...later].some((t) => t.answered === null)) return 'no answer read after the click';
  const whole = (t: Timed) => t.painted - (t[from] ?? t.start);
  const browser = (t: Timed) => t.painted - t.committed;
  return {
    cold_ms: round(whole(first)),
    cold_browser_ms: round(browser(first)),
    warm_ms: round(median(later.map(whole))),
    warm_browser_ms: round(median(later.map(browser))),
    warm_max_ms: round(Math.max(...later.map(whole))),
    warm_browser_to_frame_ms: round(median(later.map((t) => t.frame - t.committed))),
    warm_browser_layout_left_ms: round(median(later.map((t) => t.laidOut - t.frame))),
    warm_browser_paint_ms: round(median(later.map((t) => t.painted - t.laidOut))),
  };
}

async function measure(win: AppWindow): Promise<Record<string, unknown>> {
  await win.find("//nav//button[.//span[normalize-space(.)='Cash Flow']]", 120_000);
  await sleep(3000);
  const out: Record<string, unknown> = {};

  // The first time this process draws each view.
  const cfFirst = await timed(win, nav('Cash Flow'), READY.cashflowOpen);
  await sleep(1500);
  let offset = 0;
  const stepFirst = await timed(win, `document.querySelector('button[aria-label="Next month"]').click()`, stepReady(++offset));
  await sleep(800);
  const steps: Timed[] = [];
  for (let i = 0; i < REPEATS; i++) {
    steps.push(await timed(win, `document.querySelector('button[aria-label="Next month"]').click()`, stepReady(++offset)));
    await sleep(800);
  }
  const accountsFirst = await timed(win, nav('Accounts'), READY.accounts);
  await sleep(1500);
  const billsFirst = await timed(win, nav('Bills'), READY.bills);
  await sleep(1500);
  const accounts: Timed[] = [];
  const bills: Timed[] = [];
  for (let i = 0; i < REPEATS; i++) {
    await win.exec(`${nav('Settings')}; done(null);`);
    await sleep(800);
    accounts.push(await timed(win, nav('Accounts'), READY.accounts));
    await sleep(800);
    await win.exec(`${nav('Settings')}; done(null);`);
    await sleep(800);
    bills.push(await timed(win, nav('Bills'), READY.bills));
    await sleep(800);
  }
  // Cash Flow's first opening in a page reloaded: the process has drawn it before.
  const cfLater: Timed[] = [];
  for (let i = 0; i < Math.ceil(REPEATS / 2); i++) {
    await win.exec('setTimeout(() => location.reload(), 10); done(null);');
    await sleep(500);
    await win.find("//nav//button[.//span[normalize-space(.)='Cash Flow']]", 60_000);
    await sleep(3000);
    cfLater.push(await timed(win, nav('Cash Flow'), READY.cashflowOpen));
    await sleep(1000);
  }
  out.cashflow_first_open_from_answer = summary(cfFirst, cfLater, 'answered');
  out.cashflow_next_month_from_click = summary(stepFirst, steps, 'start');
  out.cashflow_next_month_from_answer = summary(stepFirst, steps, 'answered');
  out.accounts_open_from_click = summary(accountsFirst, accounts, 'start');
  out.bills_open_from_click = summary(billsFirst, bills, 'start');
  out.load_average_1m = round(loadavg()[0]);
  return out;
}

describe.each(households)('views in the window at %i bills', (bills) => {
  const result: Record<string, unknown> = {};
  figures[`bills_${bills}`] = result;
  let dbPath: string;

  it.each([
    ['composited', false],
    ['not composited', true],
  ])('%s', async (mode, noCompositing) => {
    result[mode] = await measureOrBusy(`views in the window at ${bills} bills, ${mode}`, async () => {
      if (dbPath === undefined) {
        const file = path.join(home, `household-${bills}`, 'tillora.db');
        mkdirSync(path.dirname(file), { recursive: true });
        await withBackend(file, today, (api) => seedLargeHousehold(api, today, bills, 10));
        dbPath = file;
      }
      if (noCompositing) process.env.WEBKIT_DISABLE_COMPOSITING_MODE = '1';
      let win: AppWindow;
      try {
        win = await AppWindow.open({ dbPath, home: path.join(home, `window-${bills}-${mode}`), today, scriptTimeoutMs: speedBudgetMs() });
      } finally {
        delete process.env.WEBKIT_DISABLE_COMPOSITING_MODE;
      }
      try {
        return await measure(win);
      } finally {
        await win.close();
      }
    });
  });
});
