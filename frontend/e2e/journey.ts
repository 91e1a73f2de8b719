// What the Accounts and Bills journeys do on the page: open a view from a
// freshly loaded page, wait for a notification, find a side panel.
import type { Page } from 'playwright-core';
import { expect } from 'vitest';
import { PAGE_ORIGIN } from './server';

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
  if ((await welcome.count()) > 0) {
    await welcome.click();
    // The welcome button opens the new-account form; closed untouched, it
    // asks nothing.
    const form = page.getByRole('dialog', { name: 'New account', exact: true });
    await form.waitFor();
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });
  }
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
