// Typing into Prune's budget against typing into a plain text field on the
// same page, measured and reported, never asserted: in the real window
// (WebKitGTK, over the command bridge) and in Chromium against
// tillora-server, on the households of `e2e/household.ts` (10 years;
// `PRUNE_HOUSEHOLDS=100,5000` chooses). Each key's time runs from its keydown
// to the frame after it painted (a timeout after the next animation frame);
// in Chromium the page's CPU time (the browser's task time) over the same
// keys is reported too. The keys: "250" then three Backspaces, a key every
// 150 ms, in rounds a few seconds apart so that the recommendation's
// previews (which wait for a 300 ms pause in typing) are not part of a key.
// Figures go to <build>/e2e-artifacts/speed-prune-typing.json.
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, describe, it } from 'vitest';
import { median } from '../e2e/harness';
import { seedLargeHousehold } from '../e2e/household';
import { buildDir, PAGE_ORIGIN } from '../e2e/server';
import { startSession, withBackend } from '../e2e/session';
import { AppWindow } from '../e2e/window';

const today = '2027-03-15';
const households = (process.env.PRUNE_HOUSEHOLDS ?? '100,5000').split(',').map(Number);
const rounds = 5;
const KEYS = ['2', '5', '0', 'Backspace', 'Backspace', 'Backspace'];
const home = mkdtempSync(path.join(tmpdir(), 'tillora-prune-typing-'));
const figures: Record<string, unknown> = {};
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

afterAll(() => {
  rmSync(home, { recursive: true, force: true });
  const artifacts = path.join(buildDir(), 'e2e-artifacts');
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(path.join(artifacts, 'speed-prune-typing.json'), `${JSON.stringify(figures, null, 2)}\n`);
  console.log(JSON.stringify(figures, null, 2));
});

// Installed in the page: a plain text field above the view, and each key's
// time from keydown to the frame after its paint.
const HOOK = `
  const input = document.createElement('input');
  input.id = 'plain-text-field';
  input.setAttribute('aria-label', 'plain');
  document.body.prepend(input);
  window.__keys = [];
  document.addEventListener('keydown', () => {
    const start = performance.now();
    requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - start)));
  }, { capture: true });
`;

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
      const typed = async (field: ReturnType<Page['locator']>) => {
        await field.click();
        await field.fill('');
        await page.waitForTimeout(3000);
        await page.evaluate('window.__keys = []');
        let cpu = 0;
        for (let round = 0; round < rounds; round++) {
          const before = await taskMs();
          for (const key of KEYS) {
            await field.press(key);
            await page.waitForTimeout(150);
          }
          cpu += (await taskMs()) - before;
          await page.waitForTimeout(3000);
        }
        return { keys: await page.evaluate<number[]>('window.__keys'), cpu };
      };
      const plain = await typed(page.locator('#plain-text-field'));
      const budget = await typed(page.getByLabel('Monthly debt budget'));
      result.chromium = {
        plain_key_to_paint: summary(plain.keys),
        budget_key_to_paint: summary(budget.keys),
        ratio: Number((median(budget.keys) / median(plain.keys)).toFixed(2)),
        plain_cpu_ms: Number(plain.cpu.toFixed(1)),
        budget_cpu_ms: Number(budget.cpu.toFixed(1)),
        cpu_ratio: Number((budget.cpu / plain.cpu).toFixed(2)),
      };
      await cdp.detach();
    } finally {
      await session.close();
    }
  });

  it('in the application window', async () => {
    const dbPath = path.join(home, `window-${bills}`, 'tillora.db');
    mkdirSync(path.dirname(dbPath), { recursive: true });
    copyFileSync(file, dbPath);
    const win = await AppWindow.open({ dbPath, home: path.join(home, `window-${bills}`, 'app'), today });
    try {
      await win.click(await win.find("//nav//button[.//span[normalize-space(.)='Prune']]", 120_000));
      await win.find("//ol[contains(@class,'prune-recommended')]/li", 120_000);
      await sleep(1000);
      await win.exec(`${HOOK}; done(null);`);
      const typed = async (xpath: string) => {
        const field = await win.find(xpath);
        await win.exec('document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.select(); done(null);', xpath);
        await win.append(field, '\uE003');
        await sleep(3000);
        await win.exec('window.__keys = []; done(null);');
        for (let round = 0; round < rounds; round++) {
          for (const key of KEYS) {
            await win.append(field, key === 'Backspace' ? '\uE003' : key);
            await sleep(150);
          }
          await sleep(3000);
        }
        return win.exec<number[]>('done(window.__keys);');
      };
      const plain = await typed("//input[@id='plain-text-field']");
      const budget = await typed("//label[starts-with(normalize-space(.), 'Monthly debt budget')]//input");
      result.window = {
        plain_key_to_paint: summary(plain),
        budget_key_to_paint: summary(budget),
        ratio: Number((median(budget) / median(plain)).toFixed(2)),
      };
    } finally {
      await win.close();
    }
  });
});
