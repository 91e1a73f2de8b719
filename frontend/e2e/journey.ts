// One browser journey of a view: a `tillora-server` on a temporary database
// with its clock on a fixed day, Chromium with the same day, and the back-end
// client for seeding and checking. Everything is stopped and removed by
// `close`.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { expect } from 'vitest';
import { Backend } from './backend';
import { openBrowser, PAGE_ORIGIN, Server } from './server';

export interface Journey {
  home: string;
  dbPath: string;
  server: Server;
  context: BrowserContext;
  page: Page;
  api: Backend;
  // Uncaught errors of the page.
  pageErrors: string[];
  close(): Promise<void>;
}

export async function startJourney(name: string, today: string): Promise<Journey> {
  const home = mkdtempSync(path.join(tmpdir(), `tillora-${name}-`));
  const dbPath = path.join(home, 'tillora.db');
  const server = await Server.start(dbPath, { today });
  let context: BrowserContext;
  try {
    context = await openBrowser(server, { today });
  } catch (e) {
    await server.stop();
    rmSync(home, { recursive: true, force: true });
    throw e;
  }
  const page = context.pages()[0] ?? (await context.newPage());
  const pageErrors: string[] = [];
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  return {
    home, dbPath, server, context, page, api: new Backend(server), pageErrors,
    async close() {
      await context.close();
      await server.stop();
      rmSync(home, { recursive: true, force: true });
    },
  };
}

// Loads the page afresh (so the store holds what the database holds) and
// opens a view from the sidebar. The page opens on the Dashboard, which
// projects first; on a database without accounts its welcome then covers the
// page, and its button leads to Accounts. So wait until the Dashboard has
// settled one way or the other before going anywhere.
export async function openView(page: Page, navLabel: string): Promise<void> {
  await page.goto(`${PAGE_ORIGIN}/index.html`);
  await page.locator('nav.sidebar').waitFor();
  const welcome = page.getByRole('button', { name: 'Add your first account' });
  const settled = page.locator('main button:not([disabled])', { hasText: 'Refresh' });
  await welcome.or(settled).first().waitFor();
  if ((await welcome.count()) > 0) await welcome.click();
  await page.locator('.nav-item', { hasText: navLabel }).click();
}

// Waits for the notification line to say `message`.
export async function expectToast(page: Page, message: string, kind: 'success' | 'error' = 'success'): Promise<void> {
  await expect.poll(() => page.locator(`.toast-${kind} .toast-message`).allTextContents()).toContain(message);
}

// The side panel that is open, by its title.
export function panel(page: Page, title: string) {
  return page.getByRole('dialog', { name: title, exact: true });
}
