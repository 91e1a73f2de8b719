// The Income view in the real desktop window, over the command bridge: an
// adjustment typed with a thousands separator is saved whole, and the
// Events and Settings views answer there too.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { IncomeStreamWritten } from '../src/answers';
import { buildDir } from './server';
import { withBackend } from './session';
import { AppWindow } from './window';

const today = '2027-03-15';

// Waits until the page's running animations (a side panel sliding in) have
// ended: WebKit's driver refuses to click an element that is still moving.
const settled = (w: AppWindow) =>
  w.exec('Promise.all(document.getAnimations().map((a) => a.finished)).then(() => done(true), () => done(false));');

// A sidebar entry by its label (the button also holds the entry's icon).
const navigate = async (w: AppWindow, label: string) =>
  w.click(await w.find(`//button[contains(@class,'nav-item')][.//span[@class='nav-label' and .='${label}']]`));

describe('the Income view in the application window', () => {
  const home = mkdtempSync(path.join(tmpdir(), 'tillora-income-window-'));
  const dbPath = path.join(home, 'tillora.db');
  let win: AppWindow | undefined;
  let salary: IncomeStreamWritten;

  beforeAll(async () => {
    await withBackend(dbPath, today, async (api) => {
      await api.createAccount({ name: 'Checking', type: 'checking', current_balance: 2500 });
      salary = await api.createStream({ scenario_id: 1, label: 'Salary', amount: 4000, start_month: '2026-01-01' });
    });
    win = await AppWindow.open({ dbPath, home: path.join(home, 'app'), today });
  });

  afterAll(async () => {
    const exited = await win?.close();
    // WebKit's helper processes may still be leaving the application's folders.
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    expect(exited, 'the application ends when its window is closed').toBe(true);
  });

  it('saves an adjustment of "4,850" as 4,850 and lists it', async () => {
    const w = win!;
    await navigate(w, 'Income');
    await w.find("//h1[normalize-space(.)='Income streams — Current']");
    await w.clickButton('Adjustments');
    await w.text('No adjustments yet.');
    await settled(w);
    await w.clickButton('+ Add adjustment');
    await settled(w);
    await w.type(await w.input('New monthly amount'), '4,850');
    await w.type(await w.input('Label'), 'Promotion');
    await w.clickButton('Save adjustment');
    await w.text('Adjustment saved');

    await w.clickButton('Adjustments');
    await settled(w);
    const row = await w.find("//li[contains(@class,'adjustment-row')]");
    expect(await w.elementText(row)).toMatch(/^Promotion\s*March 2027 → \$4,850\.00\/mo/);
    mkdirSync(path.join(buildDir(), 'e2e-artifacts'), { recursive: true });
    writeFileSync(path.join(buildDir(), 'e2e-artifacts', 'income-window.png'), await w.screenshot());

    const stored = execFileSync('sqlite3', [
      dbPath, `SELECT effective_month, value, label FROM amount_changes WHERE item_type = 'income' AND item_id = ${salary.id}`,
    ], { encoding: 'utf8' });
    expect(stored.trim()).toBe('2027-03-01|4850.0|Promotion');
  });

  it('shows the Events and Settings views', async () => {
    const w = win!;
    await w.click(await w.find("//button[@aria-label='Close']"));
    await navigate(w, 'Events');
    await w.text('No income events yet — add a bonus, gift, or one-time deposit.');
    await navigate(w, 'Settings');
    await w.text('Configure your projection horizon and display preferences.');
  });
});
