// Prune's speed, measured and reported, never asserted:
//  - in Chromium against tillora-server on the realistic household with five
//    cards that can be planned (a 40-year horizon): the time from the click
//    on "Preview" to the payoff timeline painted, split into the back end's
//    answer (the plan's request, as the page's resource timing sees it) and
//    the drawing after it (the page's own reading of the answer included); and the time from the click on "Prune" in the
//    sidebar to the view painted (the recommendation, the back end's previews
//    of the orders weighed, follows it); and the page's CPU time (the
//    browser's task time) while "250" is typed into the budget, a key every
//    150 ms and 250 ms after the last (before the recommendation's pause in
//    typing ends; the field emptied 3 s before, so that the previews of the
//    emptied field are over), against the same typing into a plain text field.
// Figures go to <build>/e2e-artifacts/speed-strategy.json.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, it } from 'vitest';
import type { Settings } from '../src/answers';
import { seedRealistic, type Backend } from '../e2e/backend';
import { median } from '../e2e/harness';
import { PAGE_ORIGIN } from '../e2e/server';
import { startSession, type Session } from '../e2e/session';
import { reportFigures } from './figures';

const today = '2027-03-15';
const runs = 15;
const figures: Record<string, unknown> = {};

afterAll(() => reportFigures('strategy', figures));

const stats = (values: number[]) => ({
  median_ms: Number(median(values).toFixed(1)),
  min_ms: Number(Math.min(...values).toFixed(1)),
  max_ms: Number(Math.max(...values).toFixed(1)),
  runs: values.length,
});

interface Timing {
  start: number;
  answered: number;
  painted: number;
}

// Arms the page: the click on a button whose text holds `label` starts the clock;
// the first frame after `selector` appears stops it (a timeout after the next
// animation frame runs once that frame is painted).
async function arm(page: Page, label: string, selector: string, request?: string): Promise<void> {
  await page.evaluate(
    ({ label, selector, request }) => {
      const w = window as unknown as { __timing?: Timing | null };
      w.__timing = null;
      let start = 0;
      let answered = 0;
      // The answer counts as arrived once its whole body is in.
      const fetch = window.fetch;
      window.fetch = async (...args: Parameters<typeof window.fetch>) => {
        const response = await fetch(...args);
        if (request && String(args[0]).endsWith(request)) {
          await response.clone().text();
          answered = performance.now();
        }
        return response;
      };
      const onClick = (e: Event) => {
        const target = (e.target as Element | null)?.closest('button');
        if (target?.textContent?.includes(label)) start = performance.now();
      };
      document.addEventListener('click', onClick, { capture: true });
      const observer = new MutationObserver(() => {
        if (!start || !document.querySelector(selector)) return;
        observer.disconnect();
        document.removeEventListener('click', onClick, { capture: true });
        window.fetch = fetch;
        requestAnimationFrame(() =>
          setTimeout(() => {
            w.__timing = { start, answered: answered || start, painted: performance.now() };
          }),
        );
      });
      observer.observe(document.body, { childList: true, subtree: true });
    },
    { label, selector, request },
  );
}

async function timing(page: Page): Promise<Timing> {
  const handle = await page.waitForFunction(() => (window as unknown as { __timing?: Timing | null }).__timing ?? null);
  return (await handle.jsonValue()) as Timing;
}

describe('Prune in Chromium, five cards on a 40-year horizon', () => {
  let session: Session;
  let page: Page;

  // The realistic household with three more cards to plan besides Mastercard
  // and Store Card.
  const seed = async (api: Backend) => {
    const data = await seedRealistic(api, today);
    const checking = data.accounts['Everyday Checking'].id;
    await api.createAccount({
      name: 'Travel Card', type: 'credit_card', current_balance: 5120.4, interest_rate: 0.229, cc_payment_type: 'minimum',
      cc_payment_account_id: checking,
    });
    await api.createAccount({
      name: 'Gas Card', type: 'credit_card', current_balance: 412.9, interest_rate: 0.299, cc_payment_type: 'fixed',
      cc_fixed_amount: 40, cc_payment_account_id: checking,
    });
    await api.createAccount({
      name: 'Furniture Card', type: 'credit_card', current_balance: 2250, interest_rate: 0.179, cc_payment_type: 'fixed',
      cc_fixed_amount: 110, cc_payment_account_id: checking,
    });
    const settings = await api.get<Settings>('/settings');
    figures.horizon_end_year = settings.projection_end_year;
  };

  beforeAll(async () => {
    session = await startSession('prune-speed', { today, seed });
    page = session.page;
  });

  afterAll(async () => {
    await session?.close();
  });

  it('from "Preview" to the payoff timeline painted, and from the sidebar to the view painted', async () => {
    const open: number[] = [];
    const total: number[] = [];
    const answer: number[] = [];
    const draw: number[] = [];
    for (let run = 0; run < runs + 1; run++) {
      await page.goto(`${PAGE_ORIGIN}/index.html`);
      await page.locator('nav.sidebar').waitFor();
      await arm(page, 'Prune', '.prune-attack-item');
      await page.locator('.nav-item', { hasText: 'Prune' }).click();
      const opened = await timing(page);
      if ((await page.locator('.prune-debt-card').count()) !== 5) throw new Error('expected five cards to plan');

      await arm(page, 'Preview', '.prune-timeline', '/strategy/preview');
      await page.getByRole('button', { name: 'Preview', exact: true }).click();
      const t = await timing(page);
      if ((await page.locator('.prune-timeline-card').count()) !== 5) throw new Error('expected five cards in the timeline');
      // The first run warms the page and the server up.
      if (run === 0) continue;
      open.push(opened.painted - opened.start);
      total.push(t.painted - t.start);
      answer.push(t.answered - t.start);
      draw.push(t.painted - t.answered);
    }
    figures.preview_click_to_timeline_painted = stats(total);
    figures.preview_request_until_answer = stats(answer);
    figures.preview_answer_to_timeline_painted = stats(draw);
    figures.sidebar_click_to_view_painted = stats(open);
  });

  it('the CPU time of typing "250" into the budget, against a plain text field', async () => {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const taskMs = async () => {
      const { metrics } = await cdp.send('Performance.getMetrics');
      return (metrics.find((m) => m.name === 'TaskDuration')?.value ?? 0) * 1000;
    };
    const typed = async (field: ReturnType<Page['locator']>) => {
      await field.click();
      await field.press('Control+a');
      await field.press('Backspace');
      // The recommendation's previews for the emptied field come and go first.
      await page.waitForTimeout(3000);
      const before = await taskMs();
      await field.pressSequentially('250', { delay: 150 });
      await page.waitForTimeout(250);
      return (await taskMs()) - before;
    };
    const budget: number[] = [];
    const plain: number[] = [];
    for (let run = 0; run < runs / 3 + 1; run++) {
      await page.goto(`${PAGE_ORIGIN}/index.html`);
      await page.locator('.nav-item', { hasText: 'Prune' }).click();
      await page.locator('.prune-attack-item').first().waitFor();
      // The recommendation's previews of the opening have come.
      await page.locator('.prune-recommended li').first().waitFor();
      await page.waitForTimeout(500);
      await page.evaluate(() => {
        const input = document.createElement('input');
        input.id = 'plain-text-field';
        input.setAttribute('aria-label', 'plain');
        document.body.prepend(input);
      });
      const p = await typed(page.locator('#plain-text-field'));
      const b = await typed(page.getByLabel('Monthly debt budget'));
      if (run === 0) continue;
      plain.push(p);
      budget.push(b);
    }
    figures.typing_250_budget_cpu = stats(budget);
    figures.typing_250_plain_field_cpu = stats(plain);
    await cdp.detach();
  });
});
