// Whole flows by keyboard alone, in headless Chromium against tillora-server
// (today 2027-03-15): a panel keeps the focus until it closes, Escape over
// typed changes asks (keeping them is the default), an amount is refused as
// typed, and Enter saves. What reached the database is read back.
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PAGE_ORIGIN } from './server';
import { ViewSession } from './viewSession';

const today = '2027-03-15';

// Presses Tab until `target` has the focus (at most 60 times).
async function tabTo(page: Page, target: Locator, back = false): Promise<void> {
  for (let i = 0; i < 60; i++) {
    if (await target.evaluate((el) => el === document.activeElement)) return;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  throw new Error('the focus never reached the control');
}

const focusInside = (scope: Locator) => scope.evaluate((el) => el.contains(document.activeElement));

describe('keyboard only', () => {
  let s: ViewSession;
  let page: Page;

  beforeAll(async () => {
    s = await ViewSession.start(today, (api) => api.createAccount({ name: 'Checking', type: 'checking', current_balance: 2500 }));
    page = s.page;
  });

  afterAll(async () => {
    await s?.close();
  });

  it('adds a bill through its panel: Tab stays inside, Escape asks, a refused amount stays as typed, Enter saves', async () => {
    await s.open('Bills');
    const add = page.getByRole('button', { name: '+ Add bill' });
    await add.focus();
    await page.keyboard.press('Enter');
    const form = s.panel('New bill');
    await form.waitFor();

    // Round the panel twice in each direction: the sidebar behind it is never reached.
    for (const key of ['Tab', 'Shift+Tab']) {
      for (let i = 0; i < 40; i++) {
        await page.keyboard.press(key);
        expect(await focusInside(form)).toBe(true);
      }
    }

    await tabTo(page, form.getByLabel('Label'));
    await page.keyboard.type('Gym');
    await page.keyboard.press('Escape');
    const question = page.getByRole('alertdialog', { name: 'You have changes that are not saved. Discard them?' });
    await question.waitFor();
    // The question holds the focus too, on "Keep editing".
    expect(await question.getByRole('button', { name: 'Keep editing' }).evaluate((b) => b === document.activeElement)).toBe(true);
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      expect(await focusInside(question)).toBe(true);
    }
    await tabTo(page, question.getByRole('button', { name: 'Keep editing' }));
    await page.keyboard.press('Enter');
    await question.waitFor({ state: 'detached' });
    expect(await form.getByLabel('Label').inputValue()).toBe('Gym');
    expect(await form.getByLabel('Label').evaluate((el) => el === document.activeElement)).toBe(true);

    // An amount that cannot be read exactly is refused beside the field, as typed.
    const amount = form.getByRole('textbox', { name: 'Amount' });
    await tabTo(page, amount);
    await page.keyboard.type('0x10');
    await page.keyboard.press('Enter');
    expect(await amount.inputValue()).toBe('0x10');
    // The one reason in the form stands under the amount.
    expect(await form.locator('.field-error').allTextContents()).toEqual(['Enter an amount such as 120 or 45.50']);
    expect(await form.locator('.field-has-error').getByRole('textbox').inputValue()).toBe('0x10');
    expect((await s.api.bills()).some((b) => b.label === 'Gym')).toBe(false);

    await page.keyboard.press('Control+A');
    await page.keyboard.type('1,045.50');
    await page.keyboard.press('Enter');
    await form.waitFor({ state: 'detached' });
    await expect.poll(async () => (await s.api.bills()).find((b) => b.label === 'Gym')?.default_amount).toBe(1045.5);
    expect(s.pageErrors).toEqual([]);
  });

  it('discards a typed panel only when asked to, and a panel opened again starts afresh', async () => {
    await page.getByRole('button', { name: '+ Add bill' }).focus();
    await page.keyboard.press('Enter');
    const form = s.panel('New bill');
    await form.waitFor();
    await tabTo(page, form.getByLabel('Label'));
    await page.keyboard.type('Never saved');
    await tabTo(page, form.getByRole('button', { name: 'Close' }), true);
    await page.keyboard.press('Enter');
    const question = page.getByRole('alertdialog', { name: 'You have changes that are not saved. Discard them?' });
    await question.waitFor();
    await tabTo(page, question.getByRole('button', { name: 'Discard changes' }));
    await page.keyboard.press('Enter');
    await form.waitFor({ state: 'detached' });
    // The focus is back on the button that opened the panel.
    expect(await page.getByRole('button', { name: '+ Add bill' }).evaluate((b) => b === document.activeElement)).toBe(true);
    expect((await s.api.bills()).some((b) => b.label === 'Never saved')).toBe(false);

    await page.keyboard.press('Enter');
    await form.waitFor();
    expect(await form.getByLabel('Label').inputValue()).toBe('');
    // Untouched, it closes without a question.
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });
    expect(await question.count()).toBe(0);
  });

  it('picks a month with the arrow keys', async () => {
    await page.getByRole('button', { name: '+ Add bill' }).click();
    const form = s.panel('New bill');
    const start = form.getByRole('button', { name: /^Start month/ });
    await tabTo(page, start);
    await page.keyboard.press('Enter');
    const pop = page.getByRole('dialog', { name: 'Choose a month' });
    await pop.waitFor();
    // The grid's one Tab stop is the chosen month (March); End, then Enter.
    await tabTo(page, pop.getByRole('button', { name: 'Mar', exact: true }));
    await page.keyboard.press('ArrowDown');
    expect(await pop.getByRole('button', { name: 'Jul', exact: true }).evaluate((b) => b === document.activeElement)).toBe(true);
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await pop.waitFor({ state: 'detached' });
    expect(await start.innerText()).toBe('Dec 2027');
  });
});

// Where the focus goes when what had it goes away, and the question a
// browser asks before a reload drops typed changes.
describe('the focus after a delete, a close and "Keep editing"', () => {
  let s: ViewSession;
  let page: Page;

  beforeAll(async () => {
    s = await ViewSession.start(today);
    page = s.page;
  });

  afterAll(async () => {
    await s?.close();
  });

  const active = () => page.evaluate(() => {
    const el = document.activeElement;
    return {
      body: el === null || el === document.body,
      nav: el?.closest('.sidebar') !== null && el?.closest('.sidebar') !== undefined,
      text: el?.textContent ?? '',
    };
  });

  it('starts on the welcome screen\'s button, and Tab never passes the sidebar it covers', async () => {
    await page.goto(`${PAGE_ORIGIN}/index.html`);
    const welcome = page.getByRole('button', { name: 'Add your first account' });
    await welcome.waitFor();
    await expect.poll(() => welcome.evaluate((b) => b === document.activeElement)).toBe(true);
    for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
      await page.keyboard.press(key);
      const now = await active();
      expect(now.body || now.nav).toBe(false);
    }
  });

  it('after a delete confirmed by keyboard, the focus stays in the table', async () => {
    for (const name of ['Checking', 'Old Savings', 'Rainy Day']) await s.api.createAccount({ name, type: 'savings', current_balance: 100 });
    await s.open('Accounts');
    const row = page.locator('tbody tr', { hasText: 'Old Savings' });
    await row.getByRole('button', { name: 'Delete' }).focus();
    await page.keyboard.press('Enter');
    const ask = page.getByRole('alertdialog');
    await ask.waitFor();
    await tabTo(page, ask.getByRole('button', { name: 'Confirm' }));
    await page.keyboard.press('Enter');
    await s.toast('Account deleted');
    await row.waitFor({ state: 'detached' });
    // The row and its button are gone: the focus is on a control of what is
    // left of the table, not on the page's body.
    await expect.poll(() => page.evaluate(() => document.activeElement?.closest('table') !== null
      && document.activeElement?.closest('table') !== undefined)).toBe(true);
    expect((await s.api.accounts()).map((a) => a.name)).toEqual(['Checking', 'Rainy Day']);
  });

  it('"Keep editing" after a click beside a panel puts the focus back in the panel, where it was', async () => {
    await page.getByRole('button', { name: '+ Add account' }).click();
    const form = s.panel('New account');
    const name = form.getByLabel('Account name');
    await name.fill('Holiday Fund');
    await page.getByTestId('panel-backdrop').click({ position: { x: 20, y: 300 } });
    const question = page.getByRole('alertdialog', { name: 'You have changes that are not saved. Discard them?' });
    await question.getByRole('button', { name: 'Keep editing' }).click();
    await question.waitFor({ state: 'detached' });
    expect(await name.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await name.inputValue()).toBe('Holiday Fund');
  });

  it('a reload asks first while typed changes are unsaved, and not once they are gone', async () => {
    const form = s.panel('New account');
    const dialogs: string[] = [];
    page.on('dialog', (d) => {
      dialogs.push(d.type());
      void d.dismiss();
    });
    // Dismissed, the reload does not happen: what was typed is still there.
    await page.evaluate(() => location.reload());
    await expect.poll(() => dialogs).toEqual(['beforeunload']);
    expect(await form.getByLabel('Account name').inputValue()).toBe('Holiday Fund');
    await form.getByRole('button', { name: 'Cancel' }).click();
    await form.waitFor({ state: 'detached' });
    await page.reload();
    await page.locator('.nav-item').first().waitFor();
    expect(dialogs).toEqual(['beforeunload']);
    expect(s.pageErrors).toEqual([]);
  });
});
