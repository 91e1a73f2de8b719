// The interface over its HTTP transport in headless Chromium: the boot, the
// welcome screen on an empty database, the view switch, the theme kept across
// a reload, and the error screen when the database cannot be read.
// Screenshots go to <build>/e2e-artifacts.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildDir, PAGE_ORIGIN } from './server';
import { startSession, type Session } from './session';

const artifacts = path.join(buildDir(), 'e2e-artifacts');

const navEntry = (page: Page, label: string) => page.locator('.nav-item', { hasText: label });

describe('the interface on a fresh database', () => {
  let session: Session;
  let page: Page;
  let pageErrors: string[];

  beforeAll(async () => {
    mkdirSync(artifacts, { recursive: true });
    session = await startSession('ui-fresh');
    ({ page, pageErrors } = session);
  });

  afterAll(async () => {
    await session?.close();
  });

  it('boots and greets an empty database with the welcome screen', async () => {
    await page.goto(`${PAGE_ORIGIN}/index.html`);
    await page.getByRole('heading', { name: 'Welcome to Tillora' }).waitFor();
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('spring');
    await page.evaluate(() => document.fonts.ready);
    writeFileSync(path.join(artifacts, 'welcome.png'), await page.screenshot());
    expect(pageErrors).toEqual([]);
  });

  it('leads from the welcome screen to the new-account form in Accounts', async () => {
    await page.getByRole('button', { name: 'Add your first account' }).click();
    await expect.poll(() => page.locator('main').getAttribute('data-view')).toBe('accounts');
    const form = page.getByRole('dialog', { name: 'New account', exact: true });
    await form.waitFor();
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });
    expect(await page.getByText('Welcome to Tillora').count()).toBe(0);
    expect(await navEntry(page, 'Accounts').getAttribute('aria-current')).toBe('page');
  });

  it('switches between the nine views from the sidebar', async () => {
    const entries: [string, string][] = [
      ['Cash Flow', 'cashflow'], ['Income', 'income'], ['Bills', 'bills'], ['Events', 'events'],
      ['Prune', 'strategy'], ['Harvest', 'harvest'], ['Settings', 'settings'], ['Accounts', 'accounts'],
    ];
    for (const [label, id] of entries) {
      await navEntry(page, label).click();
      expect(await page.locator('main').getAttribute('data-view')).toBe(id);
      expect(await page.locator('.nav-item[aria-current="page"] .nav-label').allTextContents()).toEqual([label]);
    }
    await navEntry(page, 'Dashboard').click();
    await page.getByRole('heading', { name: 'Welcome to Tillora' }).waitFor();
  });

  it('keeps the night theme across a reload, set before the interface is drawn', async () => {
    // What the page saw when the theme attribute first appeared.
    await page.addInitScript(() => {
      new MutationObserver((_, observer) => {
        const root = document.getElementById('root');
        (window as unknown as { themeSeen: unknown }).themeSeen = {
          theme: document.documentElement.dataset.theme,
          drawn: root ? root.childElementCount : 0,
        };
        observer.disconnect();
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-theme'] });
    });
    await page.evaluate(() => localStorage.setItem('tillora_theme', 'night'));
    await page.reload();
    await page.getByRole('heading', { name: 'Welcome to Tillora' }).waitFor();
    expect(await page.evaluate(() => (window as unknown as { themeSeen: unknown }).themeSeen)).toEqual({ theme: 'night', drawn: 0 });
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe('rgb(15, 17, 23)');
    expect(pageErrors).toEqual([]);
  });

  it('shows no welcome once an account exists; the sidebar in the night palette', async () => {
    const created = await page.evaluate(async () => {
      const res = await fetch('/accounts', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name: 'Checking', type: 'checking', current_balance: 2500 }),
      });
      return res.status;
    });
    expect(created).toBe(200);
    await page.reload();
    await page.locator('nav.sidebar').waitFor();
    expect(await page.getByText('Welcome to Tillora').count()).toBe(0);
    expect(await page.locator('nav.sidebar').evaluate((e) => getComputedStyle(e).backgroundColor)).toBe('rgb(11, 14, 23)');
    expect(await navEntry(page, 'Dashboard').evaluate((e) => getComputedStyle(e).color)).toBe('rgb(245, 158, 11)');
    await page.evaluate(() => document.fonts.ready);
    writeFileSync(path.join(artifacts, 'sidebar-night.png'), await page.screenshot());
  });
});

describe('a database the interface cannot read', () => {
  let session: Session;
  let page: Page;

  beforeAll(async () => {
    session = await startSession('ui-too-new', {
      prepare: (dbPath) => execFileSync('sqlite3', [dbPath, 'CREATE TABLE keep (id INTEGER); PRAGMA user_version = 99;']),
    });
    ({ page } = session);
  });

  afterAll(async () => {
    await session?.close();
  });

  // The server holds its commands behind the start-up gate as the window
  // does: the newer file is a lasting problem, told at once in plain words.
  it('shows the start-up\'s words at once and a way to try again, never the welcome', async () => {
    const consoleErrors: string[] = [];
    page.on('console', (m) => {
      if (m.type() === 'error') consoleErrors.push(m.text());
    });
    await page.goto(`${PAGE_ORIGIN}/index.html`);
    const alert = page.getByRole('alert');
    await alert.waitFor({ timeout: 30_000 });
    expect(await alert.textContent()).toContain('This data file is from a newer version of Tillora');
    expect(await alert.textContent()).toMatch(/schema v99/);
    expect(consoleErrors.some((t) => t.startsWith('Boot failed:'))).toBe(true);
    expect(await page.getByText('Welcome to Tillora').count()).toBe(0);
    writeFileSync(path.join(artifacts, 'boot-error.png'), await page.screenshot());
    // Try again looks at the file afresh: the start-up runs again, is
    // refused again at once, and says so again.
    const failures = () => consoleErrors.filter((t) => t.startsWith('Boot failed:')).length;
    const before = failures();
    await page.getByRole('button', { name: 'Try again' }).click();
    await expect.poll(failures).toBe(before + 1);
    await page.getByRole('alert').waitFor();
    expect(await page.getByRole('alert').textContent()).toContain('This data file is from a newer version of Tillora');
    expect(await page.getByText('Welcome to Tillora').count()).toBe(0);
  }, 60_000);
});
