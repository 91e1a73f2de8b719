// Paycheck ticks in Cash Flow, headless Chromium against tillora-server on a
// fixed day (15 March 2027): a twice-a-month stream 1 and a monthly stream
// 12 (ids past 10 after deletions), whose checklist ids are both 12. Ticking
// one through the page leaves the other unticked, on the page, in the stored
// rows and in the forecast.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Projection, ThisMonth } from '../src/answers';
import { PAGE_ORIGIN } from './server';
import { startSession, type Session } from './session';

const TODAY = '2027-03-15';

const row = (page: Page, label: string) =>
  page.locator('.cf-row').filter({ has: page.locator('.cf-label', { hasText: new RegExp(`^${label}$`) }) });
const tick = (page: Page, label: string) => row(page, label).locator('button.cf-tick');

describe('paycheck ticks in Cash Flow', () => {
  let s: Session;

  beforeAll(async () => {
    s = await startSession('paychecks', {
      today: TODAY,
      seed: async (api) => {
        const checking = await api.createAccount({ name: 'Checking', type: 'checking', current_balance: 1000 });
        const stream = (body: Record<string, unknown>) =>
          api.createStream({ scenario_id: 1, start_month: '2027-01', deposit_account_id: checking.id, ...body });
        const salary = await stream({ label: 'Salary', amount: 1500, frequency: 'biweekly' });
        const gone = [];
        for (let i = 0; i < 10; i += 1) gone.push(await stream({ label: `Old ${i}`, amount: 1, frequency: 'monthly' }));
        for (const g of gone) await api.del(`/income_streams/${g.id}`);
        const pension = await stream({ label: 'Pension', amount: 800, frequency: 'monthly' });
        expect([salary.id, pension.id]).toEqual([1, 12]);
      },
    });
    await s.page.goto(`${PAGE_ORIGIN}/index.html`);
    await s.page.locator('.nav-item', { hasText: 'Cash Flow' }).click();
    await row(s.page, 'Pension').waitFor();
  });

  afterAll(async () => {
    await s?.close();
  });

  const pressed = (label: string) => tick(s.page, label).getAttribute('aria-pressed');
  const stored = async () => {
    const month = await s.api.get<ThisMonth>('/this_month?month=2027-03');
    return month.income_streams.map((e) => `${e.label}:${e.completed}`);
  };
  const march = async () => {
    const p = await s.api.post<Projection>('/projection', { start_month: '2027-03', end_month: '2027-04' });
    return p.months['2027-03-01'].income_applied;
  };

  it('ticks the monthly stream 12 without ticking paycheck 2 of stream 1', async () => {
    await tick(s.page, 'Pension').click();
    await expect.poll(() => pressed('Pension')).toBe('true');
    expect(await pressed('Salary — Paycheck 2')).toBe('false');
    expect(await stored()).toEqual(['Salary — Paycheck 1:false', 'Salary — Paycheck 2:false', 'Pension:true']);
    expect(await march()).toEqual({ 1: 3000 });
  });

  it('ticks paycheck 2 of stream 1 on its own, and unticks each alone', async () => {
    await tick(s.page, 'Salary — Paycheck 2').click();
    await expect.poll(() => pressed('Salary — Paycheck 2')).toBe('true');
    expect(await march()).toEqual({ 1: 1500 });

    await tick(s.page, 'Pension').click();
    await expect.poll(() => pressed('Pension')).toBe('false');
    expect(await pressed('Salary — Paycheck 2')).toBe('true');
    expect(await stored()).toEqual(['Salary — Paycheck 1:false', 'Salary — Paycheck 2:true', 'Pension:false']);
    expect(await march()).toEqual({ 1: 1500, 12: 800 });
  });
});
