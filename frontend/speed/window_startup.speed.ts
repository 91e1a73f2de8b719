// The bill list's cost at start-up, and Cash Flow's month step, in the real
// window (WebKitGTK, over the command bridge) at 100 and 5,000 bills
// (e2e/household.ts, 10 years; `WINDOW_HOUSEHOLDS=100,5000` chooses).
// Measured and printed, never asserted:
// - start-up: the page reloaded, a timer beating from the first moment a
//   script can be run in it; each beat's gap is a time the window took no
//   input. The longest gaps, and the time of each large JSON.parse (the
//   bridge parses every answer with the page's JSON.parse: the bill list,
//   then the forecast's parts), from the page's start;
// - the web process's CPU time a second while the Dashboard, then Cash Flow,
//   sits idle 4 s after opening, and the animations running then;
// - `list_bills` over the bridge once the page is idle: the call's whole
//   time (mostly the back end's, on the shell's worker thread) against the
//   longest gap it left on the page's thread;
// - Cash Flow's "Next month", click to the frame painted after the new
//   month's strip, and `this_month` over the bridge alone.
// Figures go to <build>/e2e-artifacts/speed-window-startup.json.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, it } from 'vitest';
import { median } from '../e2e/harness';
import { seedLargeHousehold } from '../e2e/household';
import { withBackend } from '../e2e/session';
import { AppWindow } from '../e2e/window';
import { cpuMs, windowPids } from './windowProcesses';
import { measureOrBusy, speedBudgetMs } from './busy';
import { reportFigures } from './figures';

const today = '2027-03-15';
const households = (process.env.WINDOW_HOUSEHOLDS ?? '100,5000').split(',').map(Number);
const RELOADS = 5;
const STEPS = 9;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const home = mkdtempSync(path.join(tmpdir(), 'tillora-window-startup-'));
const figures: Record<string, unknown> = {};

afterAll(() => {
  rmSync(home, { recursive: true, force: true });
  reportFigures('window-startup', figures);
});

// Beats until `ms` have passed after the script starts; JSON.parse is
// wrapped so that the bridge's parse of each large answer is timed.
const STARTUP = `
  (async () => {
    const installed = performance.now();
    const gaps = []; const parses = [];
    const parse = JSON.parse;
    JSON.parse = function (text, reviver) {
      const a = performance.now(); const value = parse(text, reviver); const b = performance.now();
      if (typeof text === 'string' && text.length > 10000) parses.push({ at: Math.round(a), ms: Math.round(b - a), bytes: text.length });
      return value;
    };
    let last = performance.now(); let on = true;
    const beat = () => { const t = performance.now(); gaps.push({ at: Math.round(last), ms: Math.round(t - last) }); last = t; if (on) setTimeout(beat, 0); };
    setTimeout(beat, 0);
    // When the page's own parts first appear, to place each gap.
    const shown = {};
    const looks = { nav: 'nav.sidebar', tiles: '.account-tile-name', balances: '.balance-table td', chart: 'svg path' };
    const see = () => { for (const [name, sel] of Object.entries(looks)) if (!(name in shown) && document.querySelector(sel)) shown[name] = Math.round(performance.now()); };
    const watcher = new MutationObserver(see);
    watcher.observe(document, { subtree: true, childList: true });
    see();
    await new Promise((r) => setTimeout(r, 5000));
    on = false;
    watcher.disconnect();
    JSON.parse = parse;
    gaps.sort((x, y) => y.ms - x.ms);
    const nav = performance.getEntriesByType('navigation')[0];
    const marks = {
      ...shown,
      scripts_in: performance.getEntriesByType('resource').filter((r) => /\.js$/.test(r.name)).map((r) => Math.round(r.responseEnd)),
      dom_content_loaded: nav ? Math.round(nav.domContentLoadedEventEnd) : null,
      paints: performance.getEntriesByType('paint').map((p) => p.name + ' ' + Math.round(p.startTime)),
    };
    const longestParse = parses.reduce((m, p) => (p.ms > m.ms ? p : m), { ms: 0 });
    return JSON.stringify({ installed: Math.round(installed), longest: gaps.slice(0, 4), parses: parses.slice(0, 3), parse_count: parses.length, longest_parse: longestParse, marks });
  })().then(done, (e) => done(String(e)));`;

const LIST_BILLS = `
  (async () => {
    let longest = 0; let last = performance.now(); let on = true;
    const beat = () => { const t = performance.now(); longest = Math.max(longest, t - last); last = t; if (on) setTimeout(beat, 0); };
    setTimeout(beat, 0);
    await new Promise((r) => setTimeout(r, 50));
    const t0 = performance.now();
    await window.__TILLORA__.invoke('list_bills', {});
    const call = performance.now() - t0;
    await new Promise((r) => setTimeout(r, 100));
    on = false;
    return JSON.stringify({ call, longest });
  })().then(done, (e) => done(String(e)));`;

const NEXT_MONTH = `
  (async () => {
    const strip = () => document.querySelector('.cf-strip')?.textContent ?? '';
    const before = strip();
    const t0 = performance.now();
    document.querySelector('button[aria-label="Next month"]').click();
    await new Promise((r) => { const tick = () => (document.querySelector('.cf-loading') === null && strip() !== before ? r() : setTimeout(tick, 1)); tick(); });
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return performance.now() - t0;
  })().then(done, (e) => done(String(e)));`;

const THIS_MONTH = `
  (async () => {
    const out = [];
    for (let i = 1; i <= 8; i++) { const t0 = performance.now(); await window.__TILLORA__.invoke('this_month', { month: '2028-0' + i }); out.push(performance.now() - t0); }
    return out;
  })().then(done, (e) => done(String(e)));`;

const round = (n: number) => Math.round(n * 10) / 10;

// Names the CSS animations running in the page (a running one keeps the
// page drawing frames), with the class of the element each moves.
const ANIMATIONS = `done(document.getAnimations().filter((a) => a.playState === 'running').map((a) => (a.animationName ?? a.constructor.name) + ' on .' + String(a.effect?.target?.className ?? '').split(' ')[0]));`;

// The web processes' CPU time a second over 3 s of the open view left alone.
async function idle(win: AppWindow) {
  await sleep(4000);
  const web = windowPids().web;
  const before = cpuMs(web);
  await sleep(3000);
  return { cpu_ms_per_s: round((cpuMs(web) - before) / 3), running_animations: await win.exec<string[]>(ANIMATIONS) };
}

for (const bills of households) {
  it(`${bills} bills`, async () => {
    figures[`bills_${bills}`] = await measureOrBusy(`the window at ${bills} bills`, async () => {
      const dbPath = path.join(home, `household-${bills}`, 'tillora.db');
      mkdirSync(path.dirname(dbPath), { recursive: true });
      await withBackend(dbPath, today, (api) => seedLargeHousehold(api, today, bills, 10));
      const win = await AppWindow.open({ dbPath, home: path.join(home, `window-${bills}`), today, scriptTimeoutMs: speedBudgetMs() });
      const f: Record<string, unknown> = {};
      try {
        await win.find("//nav//button[.//span[normalize-space(.)='Cash Flow']]", 120_000);
        await sleep(2000);
        const startups = [];
        for (let i = 0; i < RELOADS; i++) {
          await win.exec('window.__before = true; setTimeout(() => location.reload(), 10); done(null);');
          // On once the new page is there (a busy machine reloads late).
          for (;;) {
            await sleep(30);
            if (await win.exec<boolean>('done(window.__before !== true);').catch(() => false)) break;
          }
          startups.push(JSON.parse(await win.exec<string>(STARTUP)));
        }
        f.dashboard_idle = await idle(win);
        f.startup_runs = startups;
        f.startup_longest_gap_ms_median = median(startups.map((s) => s.longest[0].ms));
        // The bill list's parse is the first large one; read in batches, its longest batch.
        f.startup_longest_parse_ms_median = median(startups.map((s) => s.longest_parse.ms));

        const calls = [];
        for (let i = 0; i < 5; i++) calls.push(JSON.parse(await win.exec<string>(LIST_BILLS)));
        f.list_bills_call_ms_median = round(median(calls.map((c) => c.call)));
        f.list_bills_longest_gap_ms_median = round(median(calls.map((c) => c.longest)));

        await win.click(await win.find("//nav//button[.//span[normalize-space(.)='Cash Flow']]"));
        await win.find("//*[contains(@class,'cf-section')]", 120_000);
        f.cashflow_idle = await idle(win);
        const steps: number[] = [];
        for (let i = 0; i <= STEPS; i++) {
          const ms = await win.exec<number>(NEXT_MONTH);
          if (i > 0) steps.push(ms); // the first step after opening
          await sleep(400);
        }
        f.next_month_click_to_paint_ms_median = round(median(steps));
        f.this_month_call_ms_median = round(median(await win.exec<number[]>(THIS_MONTH)));
        f.load_average_1m = round(loadavg()[0]);
        return f;
      } finally {
        await win.close();
      }
    });
  });
}
