// Cash Flow in the real application window, over the command bridge: a bill
// ticked off in the current month and an early completion next month reach
// the database file, and so does a card payment's tick with the figure it
// kept, then its untick without it.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { ScheduleEntry, ThisMonth } from '../src/answers';
import { buildDir } from './server';
import { withBackend } from './session';
import { AppWindow } from './window';

const TODAY = '2027-03-15';
const home = mkdtempSync(path.join(tmpdir(), 'tillora-cashflow-window-'));
const dbPath = path.join(home, 'db', 'tillora.db');
const artifacts = path.join(buildDir(), 'e2e-artifacts');

// The row of the checklist labelled exactly `label`.
const rowPath = (label: string) => `//li[contains(@class,'cf-row')][.//span[@class='cf-label' and normalize-space(.)='${label}']]`;

async function checklist(month: string): Promise<ThisMonth> {
  return withBackend(dbPath, TODAY, (api) => api.get<ThisMonth>(`/this_month?month=${month}`));
}

describe('Cash Flow in the application window', () => {
  let win: AppWindow | undefined;

  beforeAll(async () => {
    mkdirSync(artifacts, { recursive: true });
    await withBackend(dbPath, TODAY, async (api) => {
      const checking = await api.createAccount({ name: 'Checking', type: 'checking', current_balance: 2500 });
      await api.createBill({ label: 'Rent', default_amount: 1200, start_month: '2027-01', pay_from_account_id: checking.id });
      await api.createBill({ label: 'Phone', default_amount: 45, start_month: '2027-01', pay_from_account_id: checking.id });
      // A minimum card at 0 % owing 6,100 pays 1 % of it: $61.00.
      await api.createAccount({
        name: 'Thistle Card', type: 'credit_card', current_balance: 6100, cc_payment_type: 'minimum', interest_rate: 0,
        cc_payment_account_id: checking.id,
      });
    });
    win = await AppWindow.open({ dbPath, home: path.join(home, 'app'), today: TODAY });
  });

  afterAll(async () => {
    await win?.close();
    win = undefined;
    rmSync(home, { recursive: true, force: true });
  });

  it('ticks a bill off and completes one early, through the bridge', async () => {
    const w = win!;
    await w.click(await w.find("//button[contains(@class,'nav-item')][.//span[normalize-space(.)='Cash Flow']]"));
    await w.find(`${rowPath('Rent')}//button[@title='Mark complete']`);
    expect(await w.elementText(await w.find("//div[contains(@class,'cf-strip')]"))).toMatch(/^0 of 3 settled/);

    await w.click(await w.find(`${rowPath('Rent')}//button[@title='Mark complete']`));
    await w.find(`${rowPath('Rent')}//button[@title='Mark incomplete']`);
    expect(await w.elementText(await w.find("//div[contains(@class,'cf-strip')]"))).toMatch(/^1 of 3 settled/);

    // The card payment's tick, its untick and its tick again, each one call.
    const card = rowPath('Thistle Card payment');
    await w.click(await w.find(`${card}//button[@title='Mark complete']`));
    await w.click(await w.find(`${card}//button[@title='Mark incomplete']`));
    await w.find(`${card}//button[@title='Mark complete']`);
    await w.click(await w.find(`${card}//button[@title='Mark complete']`));
    expect(await w.elementText(await w.find(`${card}//span[contains(@class,'cf-amount')]`))).toBe('−$61.00');
    writeFileSync(path.join(artifacts, 'cashflow-window.png'), await w.screenshot());

    await w.click(await w.find("//button[@aria-label='Next month']"));
    await w.click(await w.find(`${rowPath('Phone')}//button[@title='Mark as already paid']`));
    await w.text('Mark "Phone" as already paid?');
    await w.clickButton('Yes');
    await w.find(`${rowPath('Phone')}//span[contains(@class,'badge') and normalize-space(.)='Early']`);
  });

  it('left the completions in the database file', async () => {
    const exited = await win!.close();
    win = undefined;
    expect(exited, 'the application ends when its window is closed').toBe(true);
    const march = await checklist('2027-03-01');
    const april = await checklist('2027-04-01');
    expect(march.bills.map((b) => [b.label, b.completed])).toEqual([['Rent', true], ['Phone', false], ['Thistle Card payment', true]]);
    expect(april.bills.map((b) => [b.label, b.completed])).toEqual([['Rent', false], ['Phone', true], ['Thistle Card payment', false]]);
    // The card payment's figure is its tick's: the bills' schedules hold nothing of it.
    expect(march.bills.find((b) => b.label === 'Thistle Card payment')).toMatchObject({ display_amount: 61, amount_kept: true });
    const scheduled = await withBackend(dbPath, TODAY, (api) => api.get<ScheduleEntry[]>('/bill_schedule/all'));
    expect(scheduled).toEqual([]);
  });
});
