// Accounts and Bills in the real window: the page reaches the back end over
// the command bridge. A database with one checking account is prepared
// through tillora-server, then the application opens it; afterwards the file
// is read directly.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildDir } from './server';
import { withBackend } from './session';
import { AppWindow } from './window';

const today = '2027-03-15';
const home = mkdtempSync(path.join(tmpdir(), 'tillora-accounts-window-'));
const dbPath = path.join(home, 'tillora.db');

function query<T>(sql: string): T[] {
  const out = execFileSync('sqlite3', ['-json', dbPath, sql], { encoding: 'utf8' }).trim();
  return out === '' ? [] : (JSON.parse(out) as T[]);
}

// Waits until the page's animations (a side panel sliding in) have ended,
// so its fields can be typed into.
const settled = (win: AppWindow) =>
  win.exec('Promise.all(document.getAnimations().map((a) => a.finished)).then(() => done(null));');

describe('accounts and bills in the application window', () => {
  let win: AppWindow;

  beforeAll(async () => {
    await withBackend(dbPath, today, async (api) => {
      const checking = await api.createAccount({ name: 'Checking', type: 'checking', current_balance: 2000 });
      await api.patch('/settings', { default_account_id: checking.id });
    });
    win = await AppWindow.open({ dbPath, home: path.join(home, 'app'), today });
  });

  afterAll(async () => {
    const exited = await win?.close();
    // WebKit's helper processes may still be flushing their caches.
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    expect(exited).toBe(true);
  });

  it('adds a savings account and records a new balance', async () => {
    await win.click(await win.find("//button[contains(@class,'nav-item')][span[normalize-space(.)='Accounts']]"));
    await win.text('Checking');
    await win.clickButton('+ Add account');
    await settled(win);
    await win.type(await win.input('Account name'), 'Holiday Fund');
    await win.click(await win.find("//label[starts-with(normalize-space(.),'Type')]//option[@value='savings']"));
    await win.type(await win.input('Current balance'), '800');
    await win.click(await win.find("//button[normalize-space(.)='Advanced options ▸']"));
    await win.type(await win.input('Annual interest rate (%)'), '3.5');
    await win.clickButton('Save account');
    await win.text('Account created');
    await win.find("//td[normalize-space(.)='Holiday Fund']");

    await win.click(await win.find("//tr[td[normalize-space(.)='Checking']]//button[normalize-space(.)='Update balance']"));
    await settled(win);
    await win.type(await win.input('Current balance'), '2150.25');
    await win.click(await win.find("//aside//button[normalize-space(.)='Update balance']"));
    await win.text('Balance updated');
    await win.find("//td[normalize-space(.)='$2,150.25']");

    expect(query('SELECT name, type, current_balance, interest_rate FROM accounts ORDER BY id')).toEqual([
      { name: 'Checking', type: 'checking', current_balance: 2150.25, interest_rate: null },
      { name: 'Holiday Fund', type: 'savings', current_balance: 800.0, interest_rate: 0.035 },
    ]);
  });

  it('adds the first bill', async () => {
    await win.click(await win.find("//button[contains(@class,'nav-item')][span[normalize-space(.)='Bills']]"));
    await win.text('No recurring bills yet — add one to start tracking your expenses.');
    await win.clickButton('+ Add bill');
    await settled(win);
    await win.type(await win.input('Label'), 'Rent');
    await win.type(await win.input('Amount'), '1500');
    await win.clickButton('Save bill');
    await win.text('Bill added');
    await win.find("//td[normalize-space(.)='$1,500.00']");
    mkdirSync(path.join(buildDir(), 'e2e-artifacts'), { recursive: true });
    writeFileSync(path.join(buildDir(), 'e2e-artifacts', 'bills-window.png'), await win.screenshot());

    expect(query('SELECT label, default_amount, frequency, start_month, end_month FROM bills')).toEqual([
      { label: 'Rent', default_amount: 1500.0, frequency: 'monthly', start_month: '2027-03-01', end_month: null },
    ]);
  });
});
