// Where every dollar goes when Cash Flow's editors and the Accounts view's
// deletions change it, in headless Chromium against tillora-server on a fixed
// day (15 March 2027): after each action the stored rows and the projection
// are read back over HTTP and compared with what the page says.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Account, IncomeStreamWritten, OneTimeTransfer, Projection, ScheduleEntry, Settings, ThisMonth } from '../src/answers';
import type { Backend } from './backend';
import { expectToast, openView } from './journey';
import { startSession, type Session } from './session';

const TODAY = '2027-03-15';
const MARCH = '2027-03-01';

const exactly = (text: string) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
const row = (page: Page, label: string) =>
  page.locator('.cf-row').filter({ has: page.locator('.cf-label', { hasText: exactly(label) }) });
const panel = (page: Page) => page.getByRole('dialog');
const toast = (page: Page) => page.locator('.toast-message');
const monthSelect = (page: Page) => page.getByRole('combobox', { name: 'Month' });

const thisMonth = (api: Backend, month = MARCH) => api.get<ThisMonth>(`/this_month?month=${month}`);
const projection = (api: Backend) => api.post<Projection>('/projection', { end_month: '2027-06' });
const schedule = async (api: Backend, billId: number) =>
  (await api.get<ScheduleEntry[]>('/bill_schedule/all'))
    .filter((e) => e.bill_id === billId)
    .map((e) => [e.effective_month, e.amount, e.one_month]);

async function openCashFlow(page: Page) {
  await openView(page, 'Cash Flow');
  await page.locator('.cf-section').first().waitFor();
}

describe('Cash Flow editors', () => {
  let s: Session;
  let checking: Account;
  let savings: Account;
  let rent: number;
  let groceries: number;
  let save: OneTimeTransfer;

  beforeAll(async () => {
    s = await startSession('moneyplace-cashflow', {
      today: TODAY,
      seed: async (api) => {
        checking = await api.createAccount({ name: 'Checking', type: 'checking', current_balance: 10000 });
        savings = await api.createAccount({ name: 'Savings', type: 'savings', current_balance: 5000 });
        await api.patch('/settings', { default_account_id: checking.id });
        rent = (await api.createBill({ label: 'Rent', default_amount: 1600, frequency: 'monthly', start_month: '2027-01-01', pay_from_account_id: checking.id })).id;
        await api.post('/bill_schedule/month_override', { bill_id: rent, effective_month: '2027-03', amount: 1700 });
        groceries = (await api.createBill({
          label: 'Groceries', default_amount: 600, frequency: 'monthly', start_month: '2027-01-01', pay_from_account_id: checking.id, is_envelope: 1,
        })).id;
        // This month the envelope's amount comes from a scheduled change.
        await api.post('/bill_schedule', { bill_id: groceries, effective_month: '2027-03', amount: 800 });
        save = await api.post<OneTimeTransfer>('/one_time_transfers', {
          label: 'Save', amount: 250, planned_month: MARCH, from_account_id: checking.id, to_account_id: savings.id,
        });
      },
    });
    await openCashFlow(s.page);
  });

  afterAll(async () => {
    await s?.close();
  });

  it('"From March 2027 forward" over a one-month amount makes March take the new amount too', async () => {
    const { page, api } = s;
    expect(await row(page, 'Rent').locator('.cf-amount').textContent()).toBe('−$1,700.00');
    await row(page, 'Rent').locator('.cf-label').click();
    await panel(page).getByLabel('Amount').fill('1800');
    await panel(page).getByRole('button', { name: 'From March 2027 forward →' }).click();
    await toast(page).filter({ hasText: 'Changes saved' }).waitFor();
    // The one-month entry is gone; the new amount holds from March on.
    expect(await schedule(api, rent)).toEqual([[MARCH, 1800, 0]]);
    expect((await thisMonth(api)).bills.find((b) => b.id === rent)?.display_amount).toBe(1800);
    const forecast = await projection(api);
    expect(['2027-03-01', '2027-04-01'].map((m) => forecast.months[m].bills_applied[rent])).toEqual([1800, 1800]);
    await row(page, 'Rent').locator('.cf-amount', { hasText: '−$1,800.00' }).waitFor();
  });

  it('an envelope measures spending against the month\'s own amount, as the back end does', async () => {
    const { page, api } = s;
    const line = row(page, 'Groceries').locator('.cf-row-sub');
    expect(await line.textContent()).toBe('$800.00 of $800.00 remaining');
    await row(page, 'Groceries').locator('.cf-label').click();
    const figures = panel(page).locator('.cf-envelope-figures');
    await figures.getByText('$800.00 remaining of $800.00').waitFor();

    for (const [amount, remaining] of [['45.50', 754.5], ['744.50', 10]] as const) {
      await panel(page).getByPlaceholder('0.00').fill(amount);
      await panel(page).getByRole('button', { name: '+ Add' }).click();
      const text = `$${remaining.toFixed(2)}`;
      await figures.getByText(`${text} remaining of $800.00`).waitFor();
      const bill = (await thisMonth(api)).bills.find((b) => b.id === groceries);
      expect([bill?.remaining_amount, bill?.budget_amount]).toEqual([remaining, 800]);
      expect((await projection(api)).months[MARCH].bills_applied[groceries]).toBe(remaining);
      await expect.poll(() => line.textContent()).toBe(`${text} of $800.00 remaining`);
    }
    await panel(page).getByRole('button', { name: 'Done' }).click();
  });

  it('an editor opened from March stays with March when the month changes behind it', async () => {
    const { page, api } = s;
    await row(page, 'Rent').locator('.cf-label').click();
    await panel(page).getByLabel('Amount').fill('1750');
    await monthSelect(page).selectOption({ label: 'April' });
    await page.locator('.cf-loading').waitFor({ state: 'detached' });
    expect(await panel(page).getByRole('button', { name: /forward/ }).textContent()).toBe('From March 2027 forward →');
    expect(await panel(page).getByLabel('Amount').inputValue()).toBe('1750');
    await panel(page).getByRole('button', { name: 'This month only' }).click();
    await toast(page).filter({ hasText: 'Changes saved' }).waitFor();
    expect(await schedule(api, rent)).toEqual([[MARCH, 1800, 0], [MARCH, 1750, 1]]);
    const forecast = await projection(api);
    expect(['2027-03-01', '2027-04-01'].map((m) => forecast.months[m].bills_applied[rent])).toEqual([1750, 1800]);
    // April, shown now, keeps the amount from March on.
    await row(page, 'Rent').locator('.cf-amount', { hasText: '−$1,800.00' }).waitFor();
    await monthSelect(page).selectOption({ label: 'March' });
    await row(page, 'Rent').locator('.cf-amount', { hasText: '−$1,750.00' }).waitFor();
  });

  it('a transfer\'s edit refuses an emptied side, as adding one does', async () => {
    const { page, api } = s;
    await row(page, 'Save').locator('.cf-label').click();
    await panel(page).getByLabel('To account').selectOption('');
    await panel(page).getByText('Choose both accounts').waitFor();
    expect(await panel(page).getByRole('button', { name: 'Save changes' }).isDisabled()).toBe(true);
    await panel(page).getByLabel('To account').selectOption({ label: 'Savings' });
    await panel(page).getByLabel('From account').selectOption('');
    expect(await panel(page).getByRole('button', { name: 'Save changes' }).isDisabled()).toBe(true);
    await page.keyboard.press('Escape');
    const stored = (await api.get<OneTimeTransfer[]>('/one_time_transfers')).find((t) => t.id === save.id);
    expect([stored?.from_account_id, stored?.to_account_id]).toEqual([checking.id, savings.id]);
    const march = (await projection(api)).months[MARCH];
    expect(march.one_time_transfers.map((t) => [t.from_account_id, t.to_account_id])).toEqual([[checking.id, savings.id]]);
    expect(s.pageErrors).toEqual([]);
  });
});

describe('deleting accounts', () => {
  let s: Session;
  let checking: Account;
  let savings: Account;
  let salary: IncomeStreamWritten;

  beforeAll(async () => {
    s = await startSession('moneyplace-accounts', {
      today: TODAY,
      seed: async (api) => {
        checking = await api.createAccount({ name: 'Checking', type: 'checking', current_balance: 3000 });
        savings = await api.createAccount({ name: 'Savings', type: 'savings', current_balance: 1000 });
        await api.patch('/settings', { default_account_id: checking.id });
        await api.createBill({ label: 'Rent', default_amount: 1000, frequency: 'monthly', start_month: '2027-01-01', pay_from_account_id: checking.id });
        await api.createBill({ label: 'Gym', default_amount: 50, frequency: 'monthly', start_month: '2027-01-01' });
        salary = await api.createStream({
          scenario_id: 1, label: 'Salary', amount: 2000, frequency: 'monthly', start_month: '2027-01-01', deposit_account_id: checking.id,
        });
        for (const [label, amount, from, to] of [['Save', 200, checking.id, savings.id], ['Move back', 100, savings.id, checking.id]] as const)
          await api.post('/one_time_transfers', { label, amount, planned_month: MARCH, from_account_id: from, to_account_id: to });
      },
    });
    await openView(s.page, 'Accounts');
  });

  afterAll(async () => {
    await s?.close();
  });

  const accountRow = (page: Page, name: string) =>
    page.locator('tbody tr', { has: page.locator('.account-name', { hasText: exactly(name) }) });

  it('the default account: the question names what moves where, and the notification names the account now used', async () => {
    const { page, api } = s;
    await accountRow(page, 'Checking').getByRole('button', { name: 'Delete' }).click();
    const dialog = page.getByRole('alertdialog');
    expect(await dialog.locator('.dialog-message').innerText()).toMatch(
      /^Delete "Checking"\?\nThis cannot be undone\. Its balance history will be deleted\.\n/,
    );
    expect(await dialog.locator('.delete-fallback').innerText()).toBe(
      '"Checking" is your default account. Afterwards there is no default account, and bills and income without an account of their own will use "Savings" instead.',
    );
    expect(await dialog.locator('.delete-effects li').allInnerTexts()).toEqual([
      'Bills paid from it: "Gym", "Rent" — will be paid from Savings.',
      'Income deposited into it: "Salary" — will be deposited into Savings.',
      'Transfers out of it: "Save" — will come from Savings.',
      'Transfers into it: "Move back" — will be deleted.',
    ]);
    expect(await dialog.getByRole('note').count()).toBe(0);
    await dialog.getByRole('button', { name: 'Confirm' }).click();
    await expectToast(page, 'Account deleted — bills and income without an account of their own now use Savings');

    expect((await api.get<Settings>('/settings')).default_account_id).toBeNull();
    const transfers = await api.get<OneTimeTransfer[]>('/one_time_transfers');
    expect(transfers.map((t) => [t.label, t.from_account_id, t.to_account_id])).toEqual([['Save', null, savings.id]]);
    expect((await api.bills()).map((b) => [b.label, b.pay_from_account_id])).toEqual([['Gym', null], ['Rent', null]]);
    // Everything now runs through Savings: 1,000 + 2,000 salary − 1,000 rent
    // − 50 gym; the transfer left comes from and goes to Savings.
    const march = (await projection(api)).months[MARCH];
    expect(march.account_balances).toEqual({ [savings.id]: 1950 });
    expect(march.income_applied[salary.id]).toBe(2000);
  });

  it('a line of credit left as the only account: the question warns before anything is booked on it', async () => {
    const { page, api } = s;
    const heloc = await api.createAccount({ name: 'HELOC', type: 'line_of_credit', current_balance: 0, loc_payment_type: 'fixed' });
    await openView(page, 'Accounts');
    await accountRow(page, 'Savings').getByRole('button', { name: 'Delete' }).click();
    const dialog = page.getByRole('alertdialog');
    expect(await dialog.locator('.delete-fallback').innerText()).toBe(
      'Bills and income without an account of their own use "Savings" today; afterwards they will use "HELOC" instead.',
    );
    expect(await dialog.locator('.delete-effects li').allInnerTexts()).toEqual([
      'Bills paid from it: "Gym", "Rent" — will be paid from HELOC.',
      'Income deposited into it: "Salary" — will be deposited into HELOC.',
      'Transfers into it: "Save" — will be deleted.',
    ]);
    expect(await dialog.getByRole('note').innerText()).toBe(
      '⚠ HELOC is a line of credit: bills and income moved to it will be booked on its balance in your forecast.',
    );
    await dialog.getByRole('button', { name: 'Confirm' }).click();
    await expectToast(page, 'Account deleted — bills and income without an account of their own now use HELOC');
    expect((await api.accounts()).map((a) => a.name)).toEqual(['HELOC']);
    // As warned: the salary and the bills land on the line of credit.
    const march = (await projection(api)).months[MARCH];
    expect(march.account_balances).toEqual({ [heloc.id]: 950 });
    expect(s.pageErrors).toEqual([]);
  });
});
