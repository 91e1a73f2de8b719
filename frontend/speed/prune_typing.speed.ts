// Typing into Prune's budget against typing into a plain text field on the
// same page, measured and reported, never asserted: in the real window
// (WebKitGTK, over the command bridge) and in Chromium against
// tillora-server, on the households of `e2e/household.ts` (10 years;
// `PRUNE_HOUSEHOLDS=100,5000` chooses). Each key's time runs from its keydown
// to the frame after it painted (a timeout after the next animation frame),
// and the page's script time per key from its keydown to the end of the
// page's own handling of the input (React's drawing included). The CPU time
// over the same keys is the browser's task time in Chromium and the web
// process's own (from /proc) in the window. The keys: "250" then three
// Backspaces, a key every 150 ms, in rounds a few seconds apart so that the
// recommendation's previews (which wait for a 300 ms pause in typing) are not
// part of a key; the fields take turns, round by round, so that all meet the
// same load on a shared machine. Beside the plain field and the budget, two
// rounds of the budget itself show where its cost goes: "budget_unhandled"
// with its key events stopped before they reach the page (the same input,
// classes and place, nothing of the page's handling: the floor any handling
// starts from), and "budget_no_transitions" with the page's handling but
// without the field's and the buttons' transitions (their frames after the
// key). `PRUNE_ROUNDS` sets the rounds of each field (6).
// Figures go to <build>/e2e-artifacts/speed-prune-typing.json.
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, describe, it } from 'vitest';
import { median } from '../e2e/harness';
import { seedLargeHousehold } from '../e2e/household';
import { PAGE_ORIGIN } from '../e2e/server';
import { startSession, withBackend } from '../e2e/session';
import { AppWindow } from '../e2e/window';
import { cpuMs, windowPids } from './windowProcesses';
import { measureOrBusy, speedBudgetMs } from './busy';
import { reportFigures } from './figures';

const today = '2027-03-15';
const households = (process.env.PRUNE_HOUSEHOLDS ?? '100,5000').split(',').map(Number);
const rounds = Number(process.env.PRUNE_ROUNDS ?? 6);
const KEYS = ['2', '5', '0', 'Backspace', 'Backspace', 'Backspace'];
const home = mkdtempSync(path.join(tmpdir(), 'tillora-prune-typing-'));
const figures: Record<string, unknown> = {};
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const BUDGET_XPATH = "//label[starts-with(normalize-space(.), 'Monthly debt budget')]//input";

afterAll(() => {
  rmSync(home, { recursive: true, force: true });
  reportFigures('prune-typing', figures);
});

// Installed in the page: a plain text field above the view, each key's time
// from keydown to the frame after its paint, and its script time (the input
// event reaches the window last, after the page's handlers and the drawing
// they ran). The budget is then brought to the middle of the main area, once,
// with the page itself left at its top so the plain field stays in view: a
// field focused partly out of view scrolls the page, and in the window a
// scroll starts the scroll bar's fade in and, seconds later, out, frames
// composited one after another for about four seconds, which a key typed then
// waits behind. Scrolls during the rounds are counted, and reported.
// `window.__variant` holds the budget's variant for the round under way.
const HOOK = `
  const input = document.createElement('input');
  input.id = 'plain-text-field';
  input.setAttribute('aria-label', 'plain');
  document.body.prepend(input);
  window.__keys = []; window.__script = []; window.__scrolls = 0;
  let keyAt = 0;
  window.addEventListener('keydown', () => {
    const start = performance.now();
    keyAt = start;
    requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - start)));
  }, { capture: true });
  window.addEventListener('input', () => window.__script.push(performance.now() - keyAt));
  window.__variant = '';
  for (const type of ['keydown', 'keypress', 'beforeinput', 'input', 'keyup']) {
    document.addEventListener(type, (e) => {
      if (window.__variant === 'unhandled' && e.target instanceof Element && e.target.closest('.prune-budget')) e.stopImmediatePropagation();
    }, { capture: true });
  }
  const still = document.createElement('style');
  still.textContent = '.prune .input, .prune .btn { transition: none !important; }';
  still.disabled = true;
  document.head.append(still);
  window.__setVariant = (variant) => { window.__variant = variant; still.disabled = variant !== 'no_transitions'; };
  const budget = document.evaluate("${BUDGET_XPATH}", document, null, 9, null).singleNodeValue;
  const main = document.querySelector('.main');
  main.scrollTop += budget.getBoundingClientRect().top - main.getBoundingClientRect().top - main.clientHeight / 2;
  document.scrollingElement.scrollTop = 0;
  document.addEventListener('scroll', () => { window.__scrolls += 1; }, { capture: true, passive: true });
`;

// Long enough for a scroll bar shown by the scroll above to have faded out.
const SETTLE_MS = 7000;

interface Seen { keys: number[]; script: number[]; scrolls: number }
interface Typed extends Seen { cpu: number }

const FIELDS = ['plain', 'budget', 'budget_unhandled', 'budget_no_transitions'] as const;
type Field = (typeof FIELDS)[number];
// The input a field's keys go to, and the budget's variant for its rounds.
const inputOf = (field: Field) => (field === 'plain' ? 'plain' : 'budget');
const variantOf = (field: Field) => (field.startsWith('budget_') ? field.slice('budget_'.length) : '');

// Each field's rounds, taking turns with the others' (in the opposite order
// every other round). A variant is set, and the page left to settle after
// it, before every round, whichever field's.
async function interleaved(
  round: (field: Field) => Promise<number>,
  read: () => Promise<Seen>,
  reset: (variant: string) => Promise<void>,
): Promise<Record<Field, Typed>> {
  const out = Object.fromEntries(FIELDS.map((f) => [f, { keys: [] as number[], script: [] as number[], scrolls: 0, cpu: 0 }])) as Record<Field, Typed>;
  for (let r = 0; r < rounds; r++) {
    for (const field of r % 2 === 0 ? FIELDS : [...FIELDS].reverse()) {
      await reset(variantOf(field));
      await sleep(500);
      const cpu = await round(field);
      const seen = await read();
      out[field].keys.push(...seen.keys);
      out[field].script.push(...seen.script);
      out[field].scrolls += seen.scrolls;
      out[field].cpu += cpu;
      await sleep(3000);
    }
  }
  return out;
}

// Medians by the key's place in its round ("2", "5", "0", then the
// Backspaces): the budget's keys differ in what they change beside the
// field (the reason it is refused, Preview's state).
const byKey = (values: number[]) =>
  KEYS.map((_, i) => Number(median(values.filter((_, j) => j % KEYS.length === i)).toFixed(1)));

// Each field against the plain field: key to frame, and CPU time.
const report = (t: Record<Field, Typed>) => ({
  ratio: Number((median(t.budget.keys) / median(t.plain.keys)).toFixed(2)),
  ratio_unhandled: Number((median(t.budget_unhandled.keys) / median(t.plain.keys)).toFixed(2)),
  ratio_no_transitions: Number((median(t.budget_no_transitions.keys) / median(t.plain.keys)).toFixed(2)),
  ...Object.fromEntries(FIELDS.map((f) => [f, {
    key_to_paint: summary(t[f].keys),
    by_key_ms: byKey(t[f].keys),
    // None for the budget's keys stopped before the page.
    script_ms: t[f].script.length > 0 ? summary(t[f].script) : null,
    script_by_key_ms: t[f].script.length === t[f].keys.length ? byKey(t[f].script) : null,
    cpu_ms: Math.round(t[f].cpu),
    cpu_ratio: Number((t[f].cpu / t.plain.cpu).toFixed(2)),
  }])),
  // Scroll events during the rounds (none expected: a scroll's own frames would be timed with the keys).
  scrolls: FIELDS.reduce((n, f) => n + t[f].scrolls, 0),
  load_average_1m: Number(loadavg()[0].toFixed(1)),
});

const summary = (values: number[]) => ({
  median_ms: Number(median(values).toFixed(1)),
  max_ms: Number(Math.max(...values).toFixed(1)),
  keys: values.length,
});

async function seeded(bills: number): Promise<string> {
  const file = path.join(home, `household-${bills}.db`);
  await withBackend(file, today, (api) => seedLargeHousehold(api, today, bills, 10));
  return file;
}

describe.each(households)('Prune\'s budget at %i bills', (bills) => {
  let file: string;
  const result: Record<string, unknown> = {};
  figures[`bills_${bills}`] = result;

  it('in Chromium', async () => {
    result.chromium = await measureOrBusy(`Prune's budget in Chromium at ${bills} bills`, async () => {
      file = await seeded(bills);
      const session = await startSession('prune-typing', { today, prepare: (dbPath) => copyFileSync(file, dbPath) });
      try {
        const page: Page = session.page;
        const cdp = await page.context().newCDPSession(page);
        await cdp.send('Performance.enable');
        const taskMs = async () => {
          const { metrics } = await cdp.send('Performance.getMetrics');
          return (metrics.find((m) => m.name === 'TaskDuration')?.value ?? 0) * 1000;
        };
        await page.goto(`${PAGE_ORIGIN}/index.html`);
        await page.locator('.nav-item', { hasText: 'Prune' }).click();
        await page.locator('.prune-recommended li').first().waitFor({ timeout: 120_000 });
        await page.waitForTimeout(1000);
        await page.evaluate(HOOK);
        const fields = { plain: page.locator('#plain-text-field'), budget: page.locator(`xpath=${BUDGET_XPATH}`) };
        for (const field of Object.values(fields)) {
          await field.click();
          await field.fill('');
        }
        await page.waitForTimeout(SETTLE_MS);
        const typed = await interleaved(
          async (which) => {
            const field = fields[inputOf(which)];
            await field.focus();
            const before = await taskMs();
            for (const key of KEYS) {
              await field.press(key);
              await page.waitForTimeout(150);
            }
            return (await taskMs()) - before;
          },
          () => page.evaluate<Seen>('({ keys: window.__keys, script: window.__script, scrolls: window.__scrolls })'),
          (variant) => page.evaluate(`window.__keys = []; window.__script = []; window.__scrolls = 0; window.__setVariant('${variant}');`),
        );
        await cdp.detach();
        return report(typed);
      } finally {
        await session.close();
      }
    });
  });

  it('in the application window', async () => {
    result.window = await measureOrBusy(`Prune's budget in the window at ${bills} bills`, async () => {
      if (file === undefined) throw new Error('no household: its seeding in Chromium did not finish');
      const dbPath = path.join(home, `window-${bills}`, 'tillora.db');
      mkdirSync(path.dirname(dbPath), { recursive: true });
      copyFileSync(file, dbPath);
      const win = await AppWindow.open({ dbPath, home: path.join(home, `window-${bills}`, 'app'), today, scriptTimeoutMs: speedBudgetMs() });
      try {
        await win.click(await win.find("//nav//button[.//span[normalize-space(.)='Prune']]", 120_000));
        await win.find("//ol[contains(@class,'prune-recommended')]/li", 120_000);
        await sleep(1000);
        await win.exec(`${HOOK}; done(null);`);
        const { web } = windowPids();
        const xpaths = {
          plain: "//input[@id='plain-text-field']",
          budget: BUDGET_XPATH,
        };
        const fields = { plain: await win.find(xpaths.plain), budget: await win.find(xpaths.budget) };
        for (const which of ['plain', 'budget'] as const) {
          await win.exec('document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.select(); done(null);', xpaths[which]);
          await win.append(fields[which], '\uE003');
        }
        await sleep(SETTLE_MS);
        const typed = await interleaved(
          async (which) => {
            await win.exec('document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.focus({ preventScroll: true }); done(null);', xpaths[inputOf(which)]);
            // The keys go through the X display, 150 ms apart as timed there:
            // sent one by one through the driver, each waited for its round trip,
            // which under load left pauses long enough for the recommendation.
            const before = cpuMs(web);
            win.tapKeys(150, ...KEYS.map((key) => (key === 'Backspace' ? 'BackSpace' : key)));
            await sleep(150);
            return cpuMs(web) - before;
          },
          () => win.exec<Seen>('done({ keys: window.__keys, script: window.__script, scrolls: window.__scrolls });'),
          (variant) => win.exec('window.__keys = []; window.__script = []; window.__scrolls = 0; window.__setVariant(arguments[0]); done(null);', variant),
        );
        return report(typed);
      } finally {
        await win.close();
      }
    });
  });
});
