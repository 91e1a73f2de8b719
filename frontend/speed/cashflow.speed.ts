// Cash Flow's speed in headless Chromium on the realistic household
// (12 accounts, 60 bills, the default 40-year horizon), with the store's live
// projection loaded as it is after any change:
// - open: the view shown from the sidebar, from the month's `this_month`
//   answer (its JSON read by the page) to the first frame painted after the
//   checklist is drawn;
// - step answer→paint: the same span after a click on "Next month";
// - step click→paint: from that click to the painted frame, the back end's
//   answer included;
// - and, for the first two, the part from the answer to the checklist's
//   elements in the page (the view's own work, before the browser's frame).
// A frame counts as painted when a task queued from the next animation frame
// runs. The spans are wall-clock times and grow with the machine's load,
// which is written beside them. Prints the medians and writes them to
// <build>/e2e-artifacts/speed-cashflow.json; asserts no time.
import os from 'node:os';
import { expect, it } from 'vitest';
import { seedRealistic } from '../e2e/backend';
import { median } from '../e2e/harness';
import { PAGE_ORIGIN } from '../e2e/server';
import { startSession } from '../e2e/session';
import { reportFigures } from './figures';

const TODAY = '2027-03-15';
const OPENS = 15;
const STEPS = 24;

declare global {
  interface Window {
    __cfAnswers: number[];
    // When the drawn checklist reached the page, and when that frame was painted.
    __cfPainted: (text: string) => Promise<{ committed: number; painted: number }>;
  }
}

// Runs in the page before its script: notes when each month's answer has
// been read, and offers a wait for the frame painted once the strip shows a text.
function instrument() {
  window.__cfAnswers = [];
  const fetchBefore = window.fetch.bind(window);
  window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const res = await fetchBefore(input, init);
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url, location.href);
    if (url.pathname === '/this_month') {
      const read = res.json.bind(res);
      res.json = async () => {
        const value: unknown = await read();
        window.__cfAnswers.push(performance.now());
        return value;
      };
    }
    return res;
  };
  window.__cfPainted = (text: string) =>
    new Promise((resolve) => {
      const ready = () => {
        const strip = document.querySelector('.cf-strip');
        return document.querySelector('.cf-loading') === null && strip !== null && (strip.textContent ?? '').includes(text);
      };
      const observer = new MutationObserver(() => {
        if (!ready()) return;
        observer.disconnect();
        const committed = performance.now();
        requestAnimationFrame(() => setTimeout(() => resolve({ committed, painted: performance.now() }), 0));
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
}

const monthLong = (offset: number) => {
  const d = new Date(2027, 2 + offset, 1);
  return d.toLocaleDateString('en-US', { month: 'long', year: 'numeric' });
};

it('Cash Flow: paint after the month\'s answer, and a month step', async () => {
  const session = await startSession('cashflow-speed', { today: TODAY, seed: (api) => seedRealistic(api, TODAY) });
  try {
    const { page } = session;
    await page.addInitScript(instrument);
    await page.goto(`${PAGE_ORIGIN}/index.html`);
    await page.locator('.nav-item', { hasText: 'Cash Flow' }).click();
    await page.locator('.cf-section').first().waitFor();
    // A tick and its undoing bring the store's projection in, as any change does.
    const projected = page.waitForResponse((r) => r.url().endsWith('/projection'));
    const mortgage = page.locator('.cf-row').filter({ hasText: 'Mortgage' });
    await mortgage.getByRole('button', { name: 'Mark complete' }).click();
    await mortgage.getByRole('button', { name: 'Mark incomplete' }).click();
    await mortgage.getByRole('button', { name: 'Mark complete' }).waitFor();
    await projected;

    const opens: number[] = [];
    const openCommits: number[] = [];
    for (let i = 0; i < OPENS; i++) {
      await page.locator('.nav-item', { hasText: 'Settings' }).click();
      const { paint, commit } = await page.evaluate(async () => {
        const before = window.__cfAnswers.length;
        const painted = window.__cfPainted('settled');
        const nav = [...document.querySelectorAll<HTMLButtonElement>('.nav-item')].find((b) => b.textContent?.includes('Cash Flow'));
        nav!.click();
        const at = await painted;
        const answered = window.__cfAnswers[before];
        return { paint: at.painted - answered, commit: at.committed - answered };
      });
      opens.push(paint);
      openCommits.push(commit);
    }

    const answerToPaint: number[] = [];
    const clickToPaint: number[] = [];
    const stepCommits: number[] = [];
    for (let i = 1; i <= STEPS; i++) {
      const { answer, click, commit } = await page.evaluate(async (text) => {
        const before = window.__cfAnswers.length;
        const painted = window.__cfPainted(text);
        const clicked = performance.now();
        document.querySelector<HTMLButtonElement>('button[aria-label="Next month"]')!.click();
        const at = await painted;
        const answered = window.__cfAnswers[before];
        return { answer: at.painted - answered, click: at.painted - clicked, commit: at.committed - answered };
      }, `Forecast for ${monthLong(i)}`);
      answerToPaint.push(answer);
      clickToPaint.push(click);
      stepCommits.push(commit);
    }
    const rows = await page.locator('.cf-row').count();

    const figures = {
      view: 'cashflow',
      household: { accounts: 12, bills: 60, horizon: 'settings default (40 years)' },
      rows_in_last_month: rows,
      open_answer_to_paint_ms: { median: median(opens), samples: opens.length },
      open_answer_to_dom_ms: { median: median(openCommits), samples: openCommits.length },
      step_answer_to_paint_ms: { median: median(answerToPaint), samples: answerToPaint.length },
      step_answer_to_dom_ms: { median: median(stepCommits), samples: stepCommits.length },
      step_click_to_paint_ms: { median: median(clickToPaint), samples: clickToPaint.length },
      load_average: os.loadavg(),
    };
    reportFigures('cashflow', figures);
    expect(opens.every(Number.isFinite) && answerToPaint.every(Number.isFinite)).toBe(true);
  } finally {
    await session.close();
  }
});
