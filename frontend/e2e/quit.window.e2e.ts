// Quitting the real application window with typed changes held: Ctrl+Q asks
// the same question as leaving a view; keeping the changes keeps the window
// and what was typed, and closing the window asks again; discarding them
// ends the application, and nothing typed reached the database.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Account } from '../src/answers';
import { withBackend } from './session';
import { AppWindow } from './window';

const TODAY = '2027-03-15';
const home = mkdtempSync(path.join(tmpdir(), 'tillora-quit-window-'));
const dbPath = path.join(home, 'db', 'tillora.db');
const QUESTION = 'You have changes that are not saved. Discard them?';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('quitting the application window with typed changes', () => {
  let win: AppWindow | undefined;

  beforeAll(async () => {
    await withBackend(dbPath, TODAY, (api) => api.createAccount({ name: 'Checking', type: 'checking', current_balance: 100 }));
    win = await AppWindow.open({ dbPath, home: path.join(home, 'app'), today: TODAY });
  });

  afterAll(async () => {
    await win?.close();
    win = undefined;
    rmSync(home, { recursive: true, force: true });
  });

  const questionShown = (w: AppWindow) =>
    w.exec<boolean>(`done(document.querySelector('[role="alertdialog"]')?.textContent?.includes(${JSON.stringify(QUESTION)}) ?? false);`);

  it('Ctrl+Q asks first; keeping the changes keeps the window and what was typed', async () => {
    const w = win!;
    await w.click(await w.find("//button[contains(@class,'nav-item')][.//span[normalize-space(.)='Accounts']]"));
    await w.clickButton('+ Add account');
    await w.exec('Promise.all(document.getAnimations().map((a) => a.finished)).then(() => done(null));');
    const name = await w.input('Account name');
    await w.type(name, 'Rainy day fund');
    w.pressKeys('Control_L', 'q');
    await expect.poll(() => questionShown(w), { timeout: 10_000 }).toBe(true);
    await w.clickButton('Keep editing');
    await sleep(500);
    expect(await questionShown(w)).toBe(false);
    expect(await w.exec<string>(`done(document.activeElement && document.querySelector('[role="dialog"] input')?.value);`))
      .toBe('Rainy day fund');
  });

  it('closing the window asks again, and discarding the changes ends the application', async () => {
    const w = win!;
    w.closeButton();
    await expect.poll(() => questionShown(w), { timeout: 10_000 }).toBe(true);
    // The click ends the application, so the driver may see its command cut short.
    await w.clickButton('Discard changes').catch(() => undefined);
    expect(await w.ended(10_000), 'the application ends once the changes are discarded').toBe(true);
    const accounts = await withBackend(dbPath, TODAY, (api) => api.get<Account[]>('/accounts'));
    expect(accounts.map((a) => a.name)).toEqual(['Checking']);
  });
});
