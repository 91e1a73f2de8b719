// The Dashboard in the real desktop window, over the command bridge: the
// realistic household's tiles, chart and table, a quick balance update of an
// overdrawn account that reaches the database with its sign, and a row that
// opens Cash Flow on its month.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Account } from '../src/answers';
import { seedRealistic } from './backend';
import { buildDir } from './server';
import { withBackend } from './session';
import { AppWindow } from './window';

const TODAY = '2027-03-15';
const home = mkdtempSync(path.join(tmpdir(), 'tillora-dashboard-window-'));
const dbPath = path.join(home, 'db', 'tillora.db');

// Every process below `pid` (WebKit's helpers write into the test's folder).
function descendants(pid: number): number[] {
  const out: number[] = [];
  const tasks = `/proc/${pid}/task`;
  if (!existsSync(tasks)) return out;
  for (const task of readdirSync(tasks)) {
    try {
      for (const child of readFileSync(`${tasks}/${task}/children`, 'utf8').split(/\s+/).filter(Boolean).map(Number)) {
        out.push(child, ...descendants(child));
      }
    } catch {
      // the task ended meanwhile
    }
  }
  return out;
}

async function gone(pids: number[], timeoutMs = 10_000): Promise<boolean> {
  for (let waited = 0; waited < timeoutMs; waited += 50) {
    if (pids.every((pid) => !existsSync(`/proc/${pid}`))) return true;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return false;
}

describe('the Dashboard in the application window', () => {
  let win: AppWindow;

  beforeAll(async () => {
    mkdirSync(path.dirname(dbPath), { recursive: true });
    await withBackend(dbPath, TODAY, async (api) => {
      const data = await seedRealistic(api, TODAY);
      await api.put(`/accounts/${data.accounts['Joint Checking'].id}/balance`, { current_balance: -200 });
    });
    win = await AppWindow.open({ dbPath, home: path.join(home, 'app'), today: TODAY });
  });

  afterAll(async () => {
    const helpers = win ? win.session.appPids.flatMap(descendants) : [];
    const exited = await win?.close();
    const helpersEnded = await gone(helpers);
    rmSync(home, { recursive: true, force: true });
    expect(exited, 'the application ends when its window is closed').toBe(true);
    expect(helpersEnded, "WebKit's helper processes end with the application").toBe(true);
  });

  const count = (selector: string) =>
    win.exec<number>('done(document.querySelectorAll(arguments[0]).length);', selector);

  it('draws the tiles, the chart and the table from the bridge', async () => {
    await win.find("//*[@title='Click to update Joint Checking']");
    await win.find("//*[name()='svg' and contains(@class, 'chart-svg')]");
    expect(await count('.account-tile')).toBe(5);
    expect(await count('.chart-series')).toBe(1);
    // The balance table follows a new projection one render after the chart.
    await win.find(
      "//*[contains(concat(' ', normalize-space(@class), ' '), ' balance-forecast ')]" +
        "//*[contains(concat(' ', normalize-space(@class), ' '), ' balance-row ')]",
    );
    expect(await count('.balance-forecast .balance-row')).toBe(12);
    expect(await win.elementText(await win.find("//*[@title='Click to update Joint Checking']//*[contains(@class, 'account-tile-balance')]")))
      .toBe('−$200.00');
    mkdirSync(path.join(buildDir(), 'e2e-artifacts'), { recursive: true });
    writeFileSync(path.join(buildDir(), 'e2e-artifacts', 'dashboard-window.png'), await win.screenshot());
  });

  it('a quick update keeps the minus of an overdrawn account and reaches the database', async () => {
    await win.click(await win.find("//*[@title='Click to update Joint Checking']"));
    const input = await win.input('Current balance');
    expect(await win.exec<string>('done(document.activeElement.value);')).toBe('-200');
    await win.type(input, '-250.5');
    await win.clickButton('Update to −$250.50');
    await win.text('Joint Checking updated to −$250.50');
    const answer = await win.session.invoke('list_accounts');
    const joint = (answer.value as Account[]).find((a) => a.name === 'Joint Checking')!;
    expect(joint.current_balance).toBe(-250.5);
  });

  it('a forecast row opens Cash Flow on its month', async () => {
    const row = await win.find("//*[@title='View Cash Flow for July 2027']/td[1]");
    await win.exec('arguments[0].scrollIntoView({ block: "center" }); done(null);', { 'element-6066-11e4-a52e-4f735466cecf': row });
    await win.click(row);
    await win.find("//main[@data-view='cashflow' and @data-month='2027-07-01']");
  });
});
