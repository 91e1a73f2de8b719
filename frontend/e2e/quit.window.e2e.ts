// Quitting the real application window with typed changes held, in every
// place that holds typed input: the side panels of each view, the Dashboard's
// quick balance update, Harvest's new-scenario name, Settings' end year and
// Prune's budget. The menu, Ctrl+Q and the window's close button each ask the
// same question as leaving a view; keeping the changes keeps the window and
// what was typed. Discarding them ends the application, and nothing typed
// reached the database.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Account } from '../src/answers';
import { seedRealistic } from './backend';
import { withBackend } from './session';
import { AppWindow } from './window';

const TODAY = '2027-03-15';
const home = mkdtempSync(path.join(tmpdir(), 'tillora-quit-window-'));
const dbPath = path.join(home, 'db', 'tillora.db');
const QUESTION = 'You have changes that are not saved. Discard them?';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// The input belonging to the label whose text starts with `label`.
const labelled = (label: string) => `//label[starts-with(normalize-space(.), '${label}')]//*[self::input or self::select or self::textarea]`;

interface Holder {
  // The sidebar entry of its view.
  view: string;
  // What opens the field, once the view is shown.
  open?: (w: AppWindow) => Promise<void>;
  field: string;
  text: string;
  // How the typed text is dropped afterwards: Escape on a panel or pop-up,
  // leaving the view for a field of the view itself.
  drop: 'escape' | 'leave';
}

const holders: [string, Holder][] = [
  ['Accounts\' new-account panel', {
    view: 'Accounts', open: (w) => w.clickButton('+ Add account'), field: labelled('Account name'), text: 'Rainy day fund', drop: 'escape',
  }],
  ['Bills\' new-bill panel', {
    view: 'Bills', open: (w) => w.clickButton('+ Add bill'), field: labelled('Label'), text: 'Gym', drop: 'escape',
  }],
  ['Income\'s new-stream panel', {
    view: 'Income', open: (w) => w.clickButton('+ Add stream'), field: labelled('Label'), text: 'Side job', drop: 'escape',
  }],
  ['Events\' income-event panel', {
    view: 'Events', open: (w) => w.clickButton('+ Add income event'), field: labelled('Label'), text: 'Gift', drop: 'escape',
  }],
  ['Cash Flow\'s income editor', {
    view: 'Cash Flow',
    open: async (w) => w.click(await w.find("//span[contains(@class,'cf-label') and normalize-space(.)='Rental Income']")),
    field: labelled('Label'), text: 'Rent from the flat', drop: 'escape',
  }],
  ['the Dashboard\'s quick balance update', {
    view: 'Dashboard',
    open: async (w) => w.click(await w.find("//button[@title='Click to update Everyday Checking']")),
    field: labelled('Current balance'), text: '4300', drop: 'escape',
  }],
  ['Harvest\'s new-scenario name', {
    view: 'Harvest', open: (w) => w.clickButton('+ New'), field: "//input[@aria-label='Scenario name']", text: 'Retire early', drop: 'leave',
  }],
  ['Settings\' end year', {
    view: 'Settings',
    open: async (w) => w.click(await w.find(`${labelled('Calculate into the future')}/option[@value='custom']`)),
    field: labelled('Calculate until'), text: '2071', drop: 'leave',
  }],
  ['Prune\'s budget', {
    view: 'Prune',
    // The back end's minimums (and the default budget) have arrived first.
    open: async (w) => void (await w.text('$107.01')),
    field: labelled('Monthly debt budget'), text: '500', drop: 'leave',
  }],
];

// Every way of quitting, as a person does it to the window.
const ways: [string, (w: AppWindow) => Promise<void>][] = [
  ['Ctrl+Q', async (w) => w.pressKeys('Control_L', 'q')],
  ['the menu', async (w) => {
    w.pressKeys('Alt_L', 't');
    await sleep(300);
    w.pressKeys('q');
  }],
  ['the close button', async (w) => w.closeButton()],
];

describe('quitting the application window with typed changes', () => {
  let win: AppWindow | undefined;

  beforeAll(async () => {
    await withBackend(dbPath, TODAY, (api) => seedRealistic(api, TODAY));
    win = await AppWindow.open({ dbPath, home: path.join(home, 'app'), today: TODAY });
  });

  afterAll(async () => {
    await win?.close();
    win = undefined;
    rmSync(home, { recursive: true, force: true });
  });

  const questionShown = (w: AppWindow) =>
    w.exec<boolean>(`done(document.querySelector('[role="alertdialog"]')?.textContent?.includes(${JSON.stringify(QUESTION)}) ?? false);`);
  const valueOf = (w: AppWindow, xpath: string) =>
    w.exec<string | null>(
      'done(document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue?.value ?? null);',
      xpath,
    );
  // A panel's opening has ended (a spinner's endless turn aside).
  const settled = (w: AppWindow) =>
    w.exec(`Promise.all(document.getAnimations()
      .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
      .map((a) => a.finished)).then(() => done(null));`);
  const show = async (w: AppWindow, view: string) => {
    await w.click(await w.find(`//button[contains(@class,'nav-item')][.//span[normalize-space(.)=${JSON.stringify(view)}]]`));
    await w.find(`//main[@data-view]`);
  };

  it.each(holders)('%s: every way of quitting asks, and keeping the changes keeps the window and what was typed', async (_, holder) => {
    const w = win!;
    await show(w, holder.view);
    await holder.open?.(w);
    await settled(w);
    const field = await w.find(holder.field);
    // Whatever the field holds is selected, and typed over as keystrokes.
    await w.exec(
      'document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue.select(); done(null);',
      holder.field,
    );
    await w.append(field, holder.text);
    expect(await valueOf(w, holder.field)).toBe(holder.text);
    for (const [way, quit] of ways) {
      await quit(w);
      await expect.poll(() => questionShown(w), { timeout: 10_000, message: `${way} asks` }).toBe(true);
      await w.clickButton('Keep editing');
      await expect.poll(() => questionShown(w), { timeout: 5_000, message: `${way}: the question goes` }).toBe(false);
      await sleep(300);
      expect(await w.ended(1), `${way}: the window stays`).toBe(false);
      expect(await valueOf(w, holder.field), `${way}: what was typed stays`).toBe(holder.text);
    }
    // Dropped, so that the next place starts from nothing held.
    if (holder.drop === 'escape') await w.append(field, '\uE00C');
    else await show(w, holder.view === 'Dashboard' ? 'Accounts' : 'Dashboard');
    await w.clickButton('Discard changes');
    await expect.poll(() => questionShown(w), { timeout: 5_000 }).toBe(false);
  });

  it('closing the window over a typed panel and discarding ends the application, and nothing typed is stored', async () => {
    const w = win!;
    await show(w, 'Accounts');
    await w.clickButton('+ Add account');
    await settled(w);
    await w.type(await w.input('Account name'), 'Rainy day fund');
    w.closeButton();
    await expect.poll(() => questionShown(w), { timeout: 10_000 }).toBe(true);
    // The click ends the application, so the driver may see its command cut short.
    await w.clickButton('Discard changes').catch(() => undefined);
    expect(await w.ended(10_000), 'the application ends once the changes are discarded').toBe(true);
    const accounts = await withBackend(dbPath, TODAY, (api) => api.get<Account[]>('/accounts'));
    expect(accounts.map((a) => a.name)).not.toContain('Rainy day fund');
  });
});
