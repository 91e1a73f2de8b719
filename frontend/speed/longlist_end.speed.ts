// The first End in a long list, in headless Chromium and in the real window
// (WebKitGTK under Xvfb, the key sent through the X display), at 1,000 and
// 5,000 bills (e2e/household.ts, 2 years; `END_HOUSEHOLDS=1000,5000` chooses):
// Bills' table and Cash Flow's bill section, each opened afresh at its top,
// the main area clicked, then End pressed once. From the key on, at every
// frame for 3 s, 32 points evenly down the part of the list in view are
// looked at: a point on no row (a spacer, or nothing) is a blank. Printed and
// written to <build>/e2e-artifacts/speed-longlist-end.json, never asserted:
// the frames with a blank, the most blank points in one frame, and the time
// from the key to the last frame with a blank. Then the same with End pressed
// on a control of the list's fifth row, which takes the focus to the last row.
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, it } from 'vitest';
import { seedLargeHousehold } from '../e2e/household';
import { billsTable, cashFlowBills, focusRow, type ListShape } from '../e2e/longlists';
import { openView } from '../e2e/journey';
import { startSession, withBackend } from '../e2e/session';
import { AppWindow } from '../e2e/window';
import { measureOrBusy, speedBudgetMs } from './busy';
import { reportFigures } from './figures';

const TODAY = '2027-03-15';
const HOUSEHOLDS = (process.env.END_HOUSEHOLDS ?? '1000,5000').split(',').map(Number);
const POINTS = 32;
const WATCH_MS = 3000;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const home = mkdtempSync(path.join(tmpdir(), 'tillora-longlist-end-'));
const figures: Record<string, unknown> = {};

afterAll(() => {
  rmSync(home, { recursive: true, force: true });
  reportFigures('longlist-end', figures, 'The first End in a long list:');
});

interface Watch {
  frames: number;
  blank_frames: number;
  most_blank_points: number;
  last_blank_ms: number;
  // The longest time between two frames.
  longest_frame_ms: number;
  // Whether the view reached the list's end at all.
  at_end: boolean;
}

// Starts watching at the next End; `window.__endWatch` settles with a Watch.
function watchEnd(shape: ListShape): string {
  return `(() => {
    const main = document.querySelector('main');
    window.__endWatch = new Promise((resolve) => {
      const out = { frames: 0, blank_frames: 0, most_blank_points: 0, last_blank_ms: 0, longest_frame_ms: 0, at_end: false };
      let t0 = 0;
      let last = 0;
      const frame = () => {
        const t = performance.now() - t0;
        out.longest_frame_ms = Math.max(out.longest_frame_ms, Math.round(t - last));
        last = t;
        const list = document.querySelector(${JSON.stringify(shape.list)});
        const m = main.getBoundingClientRect();
        const l = list.getBoundingClientRect();
        const top = Math.max(m.top, l.top);
        const bottom = Math.min(m.bottom, l.bottom);
        let blank = 0;
        for (let k = 0; k < ${POINTS}; k++) {
          const el = document.elementFromPoint(l.left + l.width / 2, top + ((k + 0.5) * (bottom - top)) / ${POINTS});
          if (!el || !el.closest(${JSON.stringify(shape.row)})) blank++;
        }
        out.frames++;
        if (blank > 0) {
          out.blank_frames++;
          out.last_blank_ms = Math.round(t);
          out.most_blank_points = Math.max(out.most_blank_points, blank);
        }
        out.at_end = main.scrollTop >= main.scrollHeight - main.clientHeight - 1;
        if (t < ${WATCH_MS}) requestAnimationFrame(frame);
        else resolve(out);
      };
      document.addEventListener('keydown', (e) => {
        if (e.key !== 'End' || t0 !== 0) return;
        t0 = performance.now();
        requestAnimationFrame(frame);
      }, { capture: true });
    });
    return true;
  })()`;
}

const toTop = `(() => { document.querySelector('main').scrollTop = 0; return true; })()`;

// Where End is pressed: the main area (its heading clicked), or a row's control.
type From = { heading: string } | { control: string };

async function inChromium(page: Page, label: string, shape: ListShape, from: From): Promise<Watch> {
  await openView(page, label);
  await page.locator(`${shape.list} ${shape.row}`).first().waitFor();
  await page.evaluate(toTop);
  await page.waitForTimeout(500);
  if ('heading' in from) await page.getByRole('heading', { name: from.heading, exact: true }).click();
  else if (!(await page.evaluate(focusRow(shape, 5, from.control)))) throw new Error('no control to focus');
  await page.evaluate(watchEnd(shape));
  await page.keyboard.press('End');
  return (await page.evaluate('window.__endWatch')) as Watch;
}

async function inWindow(win: AppWindow, label: string, shape: ListShape, from: From): Promise<Watch> {
  // Elsewhere first, so the view opens afresh with none of its rows measured.
  await win.click(await win.find("//nav//button[.//span[normalize-space(.)='Settings']]"));
  await sleep(500);
  await win.click(await win.find(`//nav//button[.//span[normalize-space(.)='${label}']]`));
  await win.find(`//*[contains(concat(' ', @class, ' '), ' ${shape === billsTable ? 'bills-view' : 'cf-rows'} ')]`, 60_000);
  await sleep(1500);
  await win.exec(`done(${toTop});`);
  await sleep(500);
  if ('heading' in from) await win.click(await win.find(`//h1[normalize-space(.)='${from.heading}']`));
  else if (!(await win.exec(`done(${focusRow(shape, 5, from.control)});`))) throw new Error('no control to focus');
  await win.exec(`done(${watchEnd(shape)});`);
  win.pressKeys('End');
  return win.exec<Watch>('window.__endWatch.then(done);');
}

const cases: [string, string, ListShape, From][] = [
  ['bills', 'Bills', billsTable, { heading: 'Regular bills' }],
  ['cash_flow', 'Cash Flow', cashFlowBills, { heading: 'Cash Flow' }],
  ['bills_on_a_row', 'Bills', billsTable, { control: 'button' }],
  ['cash_flow_on_a_row', 'Cash Flow', cashFlowBills, { control: 'button.cf-tick' }],
];

for (const bills of HOUSEHOLDS) {
  it(`${bills} bills`, async () => {
    figures[`bills_${bills}`] = await measureOrBusy(`End in the long lists at ${bills} bills`, async () => {
      const dbPath = path.join(home, `household-${bills}`, 'tillora.db');
      mkdirSync(path.dirname(dbPath), { recursive: true });
      await withBackend(dbPath, TODAY, (api) => seedLargeHousehold(api, TODAY, bills, 2));
      const f: Record<string, unknown> = {};

      const session = await startSession(`longlist-end-${bills}`, { today: TODAY, prepare: (to) => copyFileSync(dbPath, to) });
      try {
        for (const [name, label, shape, from] of cases) f[`chromium_${name}`] = await inChromium(session.page, label, shape, from);
      } finally {
        await session.close();
      }

      const win = await AppWindow.open({ dbPath, home: path.join(home, `window-${bills}`), today: TODAY, scriptTimeoutMs: speedBudgetMs() });
      try {
        await win.find("//nav//button[.//span[normalize-space(.)='Cash Flow']]", 120_000);
        for (const [name, label, shape, from] of cases) f[`window_${name}`] = await inWindow(win, label, shape, from);
      } finally {
        await win.close();
      }
      f.load_average_1m = Math.round(loadavg()[0] * 10) / 10;
      return f;
    });
  });
}
