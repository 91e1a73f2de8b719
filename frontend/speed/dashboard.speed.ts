// How fast the Dashboard draws, in headless Chromium against
// `tillora-server` on the realistic household (12 accounts, 60 bills, a
// projection to January of the year 40 years on):
// - paint after the projection's answer: from the arrival of the `project`
//   answer (its JSON still to be read) to the frame after the view drew it,
//   both on a cold page (reload: first chart of the page) and on Refresh
//   (the view already drawn, a new answer replaces it), for the 1Y and All
//   ranges;
// - a hover move: from a pointer move over the chart to the read-out showing
//   the new month, laid out (script, render, commit and layout; the frame
//   itself follows at the next vsync).
// Medians are printed and written to <build>/e2e-artifacts/speed-dashboard.json.
// Nothing here asserts a time.
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { seedRealistic } from '../e2e/backend';
import { median } from '../e2e/harness';
import { buildDir, PAGE_ORIGIN } from '../e2e/server';
import { startSession, type Session } from '../e2e/session';

const TODAY = '2027-03-15';
const RUNS = Number(process.env.SPEED_RUNS ?? 15);
const HOVERS = Number(process.env.SPEED_HOVERS ?? 60);

const figures: Record<string, number | string> = {};

declare global {
  interface Window {
    __answeredAt?: number[];
    __paintAfterAnswer?: Promise<number>;
  }
}

// In the page, before its scripts. Requests the page sends through the test
// browser's routing leave no resource timing, so the arrival of each
// projection answer is noted by wrapping `fetch`. The promise resolves,
// once the chart's lines are on the page, with the time from the answer to
// the frame after they were drawn.
function watchFirstPaint() {
  const answeredAt: number[] = [];
  window.__answeredAt = answeredAt;
  const fetchPage = window.fetch.bind(window);
  window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const response = await fetchPage(input, init);
    if (String(input instanceof Request ? input.url : input).includes('/projection')) answeredAt.push(performance.now());
    return response;
  };
  window.__paintAfterAnswer = new Promise<number>((resolve) => {
    new MutationObserver((_, observer) => {
      if (!document.querySelector('.chart-series')) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - answeredAt[answeredAt.length - 1]), 0));
    }).observe(document, { childList: true, subtree: true });
  });
}

// Clicks Refresh and answers the time from the new projection's answer to
// the frame after the view drew it (the button reads "Refresh" again in the
// commit that stores the answer).
function refreshOnce(): Promise<number> {
  const answeredAt = window.__answeredAt!;
  const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('Refresh'))!;
  const before = answeredAt.length;
  return new Promise((resolve, reject) => {
    const observer = new MutationObserver(() => {
      if (!button.textContent?.includes('Refresh') || button.disabled) return;
      observer.disconnect();
      requestAnimationFrame(() =>
        setTimeout(() => {
          if (answeredAt.length <= before) reject(new Error('no new projection answer'));
          else resolve(performance.now() - answeredAt[answeredAt.length - 1]);
        }, 0),
      );
    });
    observer.observe(button, { childList: true, subtree: true, characterData: true, attributes: true });
    button.click();
  });
}

// Moves over `moves` points of the chart in turn; each answers the time from
// the pointer move to the read-out showing that point's month, laid out.
async function hoverMoves(moves: number): Promise<number[]> {
  const svg = document.querySelector<SVGSVGElement>('svg.chart-svg')!;
  const box = svg.getBoundingClientRect();
  const times: number[] = [];
  const plotLeft = box.left + (72 / 700) * box.width;
  const plotWidth = (604 / 700) * box.width;
  const y = box.top + box.height / 2;
  let last = '';
  for (let i = 0; i < moves; i++) {
    const x = plotLeft + ((i * 0.37) % 1) * plotWidth;
    const t0 = performance.now();
    svg.dispatchEvent(new PointerEvent('pointermove', { clientX: x, clientY: y, bubbles: true, pointerType: 'mouse' }));
    await new Promise<void>((resolve) => {
      const done = () => {
        const month = document.querySelector('.chart-tooltip-month')?.textContent ?? '';
        if (month === '' || month === last) return false;
        last = month;
        document.querySelector('.chart-tooltip')!.getBoundingClientRect();
        times.push(performance.now() - t0);
        resolve();
        return true;
      };
      if (done()) return;
      const observer = new MutationObserver(() => {
        if (done()) observer.disconnect();
      });
      observer.observe(svg.parentElement!, { childList: true, subtree: true, characterData: true, attributes: true });
    });
  }
  return times;
}

async function setRange(page: Page, range: string) {
  await page.evaluate((r) => localStorage.setItem('dashboard_chart_range', r), range);
}

const round = (n: number) => Math.round(n * 10) / 10;

describe('Dashboard speed', () => {
  let session: Session;
  let page: Page;

  beforeAll(async () => {
    session = await startSession('dashboard-speed', { today: TODAY, seed: (api) => seedRealistic(api, TODAY) });
    page = session.page;
    await page.addInitScript(watchFirstPaint);
    await page.goto(`${PAGE_ORIGIN}/index.html`);
    await page.evaluate(() => localStorage.setItem('dashboard_active_series', JSON.stringify(['net_worth', 'total_income', 'total_expenses'])));
  });

  afterAll(async () => {
    await session?.close();
    mkdirSync(path.join(buildDir(), 'e2e-artifacts'), { recursive: true });
    figures.load_average_1m = round(loadavg()[0]);
    writeFileSync(path.join(buildDir(), 'e2e-artifacts', 'speed-dashboard.json'), `${JSON.stringify(figures, null, 2)}\n`);
    console.log('Dashboard speed (ms, medians):', figures);
  });

  for (const [label, range] of [['1Y', '12'], ['All', 'null']] as const) {
    it(`paint after the projection's answer, ${label}`, async () => {
      await setRange(page, range);
      const cold: number[] = [];
      for (let i = 0; i < RUNS; i++) {
        await page.reload();
        cold.push(await page.evaluate(() => window.__paintAfterAnswer!));
      }
      await page.evaluate(() => document.fonts.ready);
      const warm: number[] = [];
      for (let i = 0; i < RUNS; i++) warm.push(await page.evaluate(refreshOnce));
      const size = await page.evaluate(async () => (await (await fetch('/projection', {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}',
      })).text()).length);
      figures[`paint_cold_${label}`] = round(median(cold));
      figures[`paint_refresh_${label}`] = round(median(warm));
      figures.projection_answer_bytes = size;
    });

    it(`a hover move, ${label}`, async () => {
      await setRange(page, range);
      await page.reload();
      await page.evaluate(() => window.__paintAfterAnswer!);
      const times = await page.evaluate(hoverMoves, HOVERS);
      figures[`hover_${label}`] = round(median(times.slice(5)));
    });
  }
});
