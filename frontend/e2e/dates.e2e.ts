// The dates a person sees of an account, near midnight in Los Angeles and in
// Kiritimati, where the UTC date is a day behind or ahead: a new account and
// a balance update are stamped with the local date, the Accounts table's
// "Updated" column shows it, and the Dashboard's tile says it was tended to
// today (tillora-server under faketime in the zone, Chromium in the zone).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Account } from '../src/answers';
import { Backend } from './backend';
import { openBrowser, PAGE_ORIGIN, Server } from './server';

const cases = [
  { zone: 'America/Los_Angeles', local: '2027-03-31 22:30:00', instant: '2027-04-01T05:30:00Z', date: '2027-03-31' },
  { zone: 'Pacific/Kiritimati', local: '2027-04-01 00:30:00', instant: '2027-03-31T10:30:00Z', date: '2027-04-01' },
];

describe('an account\'s dates near midnight', () => {
  for (const c of cases) {
    it(`${c.zone} at ${c.local}: stamped, listed and read as the local date`, async () => {
      const home = mkdtempSync(path.join(tmpdir(), 'tillora-dates-'));
      const server = await Server.start(path.join(home, 'tillora.db'), { clock: { local: c.local, zone: c.zone } });
      try {
        const api = new Backend(server);
        const made = await api.createAccount({ name: 'Checking', type: 'checking', current_balance: 100 });
        expect([made.created_at, made.balance_updated_at]).toEqual([c.date, c.date]);
        const card = await api.createAccount({ name: 'Card', type: 'credit_card', current_balance: 0, cc_payment_type: 'minimum', cc_payment_account_id: made.id });
        const updated = await api.put<Account>(`/accounts/${card.id}/balance`, { current_balance: 250 });
        expect(updated.balance_updated_at).toBe(c.date);

        const context = await openBrowser(server, { clock: { instant: c.instant, zone: c.zone } });
        try {
          const page = context.pages()[0] ?? (await context.newPage());
          await page.goto(`${PAGE_ORIGIN}/index.html`);
          const tile = (name: string) => page.getByTitle(`Click to update ${name}`).locator('.account-tile-status');
          await expect.poll(() => tile('Checking').textContent()).toBe('Tended to today');
          await page.locator('.nav-item', { hasText: 'Accounts' }).click();
          const updatedColumn = page.locator('tr', { hasText: 'Checking' }).locator('td .muted').filter({ hasText: /^\d{4}-\d{2}-\d{2}$/ });
          await expect.poll(() => updatedColumn.first().textContent()).toBe(c.date);
        } finally {
          await context.close();
        }
      } finally {
        await server.stop();
        rmSync(home, { recursive: true, force: true });
      }
    }, 60_000);
  }
});
