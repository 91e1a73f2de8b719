// The Income view in headless Chromium against tillora-server on a realistic
// household (today 2027-03-15): the streams of the baseline scenario, the
// stream form, the adjustments panel with amounts and percentages, the
// deletes, and what reached the database.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { IncomeAdjustment, IncomeStream, Projection } from '../src/answers';
import type { RealisticData } from './backend';
import { ViewSession } from './viewSession';

const today = '2027-03-15';

describe('the Income view', () => {
  let s: ViewSession;
  let page: Page;
  let data: RealisticData;

  beforeAll(async () => {
    ({ session: s, data } = await ViewSession.realistic(today, 'Income'));
    page = s.page;
  });

  afterAll(async () => {
    await s?.close();
  });

  const streamRow = (label: string) =>
    page.locator('main tbody tr').filter({ has: page.getByRole('cell', { name: label, exact: true }) });
  const streams = () => s.api.get<IncomeStream[]>('/scenarios/1/income_streams');
  const adjustments = (id: number) => s.api.get<IncomeAdjustment[]>(`/income_streams/${id}/adjustments`);

  it('lists the baseline scenario streams by label with their texts', async () => {
    await page.getByRole('heading', { name: 'Income streams — Current' }).waitFor();
    await streamRow('Salary').waitFor();
    const labels = await page.locator('main tbody tr td:first-child').allTextContents();
    expect(labels).toEqual([...data.streams.map((st) => st.label)].sort());
    expect(await page.locator('main thead th').allTextContents()).toEqual(['Label', 'Amount', 'Frequency', 'From', 'Until', '']);
    const tutoring = await streamRow('Tutoring').locator('td').allTextContents();
    expect(tutoring.slice(0, 5)).toEqual(['Tutoring', '$120.00', 'Weekly', 'January 2026', 'June 2028']);
    expect(await streamRow('Salary').locator('td').nth(2).textContent()).toBe('Twice a month');
    expect(await streamRow('Rental Income').locator('td').nth(4).textContent()).toBe('Ongoing');
    // The help names the form that models a raise, not a field the stream form lacks.
    await page.getByRole('button', { name: '? How this works' }).click();
    expect(await page.locator('.help-body p').nth(1).innerText()).toBe(
      'Set the frequency (monthly, twice a month, weekly) and which account the money lands in. To model a raise or a COLA increase, add an adjustment to the stream: a new monthly amount from a chosen month, or a percentage raise typed with % (2.5%).',
    );
    await page.getByTitle('Dismiss help').click();
    expect(s.pageErrors).toEqual([]);
  });

  it('adds a stream with its advanced options and projects again', async () => {
    const before = s.projectionRequests;
    await page.getByRole('button', { name: '+ Add stream' }).click();
    const form = s.panel('New income stream');
    await form.getByPlaceholder('Union salary').fill('Consulting');
    await form.getByLabel('Base amount').fill('1,250.75');
    await form.getByLabel('Frequency').selectOption({ label: 'Every 2 months' });
    expect(await form.getByLabel('Start month').textContent()).toBe('Mar 2027');
    await form.getByRole('button', { name: 'Advanced options ▸' }).click();
    await s.pickMonth(form, 'End month', 2029, 'Dec');
    await form.getByLabel('Deposit account').selectOption({ label: 'Joint Checking' });
    await form.getByRole('button', { name: 'Save stream' }).click();
    await s.toast('Income stream added');
    await streamRow('Consulting').waitFor();
    expect(await s.panel('New income stream').count()).toBe(0);
    const saved = (await streams()).find((st) => st.label === 'Consulting');
    expect(saved).toMatchObject({
      scenario_id: 1, amount: 1250.75, frequency: 'bimonthly', start_month: '2027-03-01', end_month: '2029-12-01',
      deposit_account_id: data.accounts['Joint Checking'].id,
    });
    await expect.poll(() => s.projectionRequests).toBeGreaterThan(before);
  });

  it('edits a stream from its months and clears its end month', async () => {
    await streamRow('Consulting').getByRole('button', { name: 'Edit' }).click();
    const form = s.panel('Edit income stream');
    // Advanced options start open: the stream has an end month.
    expect(await form.getByLabel('End month').textContent()).toBe('Dec 2029');
    expect(await form.getByLabel('Base amount').inputValue()).toBe('1250.75');
    await form.getByLabel('Base amount').fill('1300');
    await form.getByLabel('End month').click();
    await form.getByRole('button', { name: 'Clear', exact: true }).click();
    await form.getByRole('button', { name: 'Save stream' }).click();
    await s.toast('Income stream updated');
    await expect.poll(async () => (await streams()).find((st) => st.label === 'Consulting')).toMatchObject({
      amount: 1300, end_month: null,
    });
    expect(await streamRow('Consulting').locator('td').nth(4).textContent()).toBe('Ongoing');
  });

  const storedStream = async (label: string) => {
    const { updated_at: _u, ...row } = (await streams()).find((st) => st.label === label)! as IncomeStream & { updated_at?: string };
    return row;
  };

  it('a stream untouched offers no save and changes nothing stored', async () => {
    const consulting = await storedStream('Consulting');
    await s.api.patch(`/income_streams/${consulting.id}`, { end_month: '2029-12-01' });
    await s.open('Income');
    const before = await storedStream('Consulting');
    await streamRow('Consulting').getByRole('button', { name: 'Edit' }).click();
    const form = s.panel('Edit income stream');
    expect(await form.getByRole('button', { name: 'Save stream' }).isDisabled()).toBe(true);
    expect(await form.locator('.panel-unchanged').textContent()).toBe('Nothing has changed yet, so there is nothing to save.');
    await form.getByRole('button', { name: 'Cancel' }).click();
    await form.waitFor({ state: 'detached' });
    expect(await storedStream('Consulting')).toEqual(before);
  });

  it('a stream with every optional field emptied is stored empty; a blank label or an end before the start is refused', async () => {
    await streamRow('Consulting').getByRole('button', { name: 'Edit' }).click();
    const form = s.panel('Edit income stream');
    const save = form.getByRole('button', { name: 'Save stream' });
    await form.getByPlaceholder('Union salary').fill('');
    expect(await form.locator('.field-error').allTextContents()).toEqual(['Enter a label']);
    expect(await save.isDisabled()).toBe(true);
    await form.getByPlaceholder('Union salary').fill('Consulting');
    await s.pickMonth(form, 'End month', 2026, 'Feb');
    expect(await form.locator('.field-error').allTextContents()).toEqual(['The end month is before the start month']);
    expect(await save.isDisabled()).toBe(true);
    const clears: ['end_month' | 'deposit_account_id', () => Promise<unknown>][] = [
      ['end_month', async () => {
        await form.getByLabel('End month').click();
        await form.getByRole('button', { name: 'Clear', exact: true }).click();
      }],
      ['deposit_account_id', () => form.getByLabel('Deposit account').selectOption('')],
    ];
    for (const [, clear] of clears) await clear();
    await save.click();
    await s.toast('Income stream updated');
    await expect.poll(async () => {
      const after = await storedStream('Consulting');
      return clears.map(([key]) => after[key]);
    }).toEqual([null, null]);
    expect(await storedStream('Consulting')).toMatchObject({ label: 'Consulting', amount: 1300, start_month: '2027-03-01' });
  });

  it('refuses a stream without a start month where it is typed and keeps the form open', async () => {
    await page.getByRole('button', { name: '+ Add stream' }).click();
    const form = s.panel('New income stream');
    await form.getByPlaceholder('Union salary').fill('No start');
    await form.getByLabel('Start month').click();
    await form.getByRole('button', { name: 'Clear', exact: true }).click();
    expect(await form.locator('.field-error').textContent()).toBe('Choose a start month');
    expect(await form.getByRole('button', { name: 'Save stream' }).isDisabled()).toBe(true);
    await form.getByRole('button', { name: 'Cancel' }).click();
    expect(await s.panel('New income stream').count()).toBe(0);
  });

  it('lists a stream\'s adjustments and adds one typed with thousands separators', async () => {
    const salary = data.streams.find((st) => st.label === 'Salary')!;
    await streamRow('Salary').getByRole('button', { name: 'Adjustments' }).click();
    const list = s.panel('Adjustments — Salary');
    await list.getByText('Raise').waitFor();
    expect(await list.locator('.adjustment-row').first().textContent()).toBe('RaiseDecember 2027 → $2,575.00/paycheck · $5,150.00 that monthDelete');

    await list.getByRole('button', { name: '+ Add adjustment' }).click();
    const form = s.panel('New adjustment');
    expect(await s.panel('Adjustments — Salary').count()).toBe(0);
    await s.pickMonth(form, 'Effective month', 2027, 'Jun');
    // A twice-a-month salary is adjusted per paycheck: the amount typed is what each paycheck pays.
    await form.getByLabel('New amount per paycheck').fill('4,850');
    await form.getByRole('button', { name: 'Save adjustment' }).click();
    await s.toast('Adjustment saved');
    expect(await page.getByRole('dialog').count()).toBe(0);
    const rows = await adjustments(salary.id);
    expect(rows.map((a) => [a.effective_month, a.new_amount])).toEqual([['2027-06-01', 4850], ['2027-12-01', 2575]]);
    const june = s.panel('Adjustments — Salary');
    await streamRow('Salary').getByRole('button', { name: 'Adjustments' }).click();
    expect(await june.locator('.adjustment-row').first().textContent()).toBe('AdjustmentJune 2027 → $4,850.00/paycheck · $9,700.00 that monthDelete');
    await june.getByRole('button', { name: 'Close' }).click();
    // The forecast pays that month what the row says.
    const forecast = await s.api.post<Projection>('/projection', { start_month: '2027-06-01', end_month: '2027-07-01' });
    expect(forecast.months['2027-06-01'].income_applied[String(salary.id)]).toBe(9700);
  });

  it('raises by a percentage of the amount in force before the month, refusing unreadable texts', async () => {
    const salary = data.streams.find((st) => st.label === 'Salary')!;
    await streamRow('Salary').getByRole('button', { name: 'Adjustments' }).click();
    await s.panel('Adjustments — Salary').getByRole('button', { name: '+ Add adjustment' }).click();
    const form = s.panel('New adjustment');
    const amount = form.getByPlaceholder('e.g. 4850 or 2%');

    for (const [text, message] of [
      ['abc%', 'Invalid percentage — try something like 2%'],
      ['4850abc', 'Enter a dollar amount or a percentage (e.g. 2%)'],
      // Read exactly or refused with the reason, never stored as another number.
      ['4,85', 'Use a point for a fraction (4.85); a comma only separates thousands (1,250)'],
      ['1,5%', 'Use a point for a fraction (4.85); a comma only separates thousands (1,250)'],
      ['1e3', 'Enter a dollar amount or a percentage (e.g. 2%)'],
      ['1e13', 'Enter a dollar amount or a percentage (e.g. 2%)'],
      ['0x10', 'Enter a dollar amount or a percentage (e.g. 2%)'],
      ['Infinity', 'Enter a dollar amount or a percentage (e.g. 2%)'],
      ['４８５０', 'Type the digits 0 to 9'],
      ['٤٨٥٠', 'Type the digits 0 to 9'],
      ['5000%', 'Enter a raise no higher than 1000%'],
    ]) {
      await amount.fill(text);
      expect(await form.getByRole('button', { name: 'Save adjustment' }).isDisabled()).toBe(true);
      expect(await form.locator('.field-error').textContent()).toBe(message);
      expect(await amount.inputValue()).toBe(text);
    }

    // January 2028: the December raise to 2,575 is the amount before it.
    await s.pickMonth(form, 'Effective month', 2028, 'Jan');
    await amount.fill('2 %');
    expect(await form.locator('.adjustment-preview').textContent()).toBe('2% of $2,575.00 → $2,626.50/paycheck');
    // July 2027: the June adjustment (4,850) is the amount before it.
    await s.pickMonth(form, 'Effective month', 2027, 'Jul');
    expect(await form.locator('.adjustment-preview').textContent()).toBe('2% of $4,850.00 → $4,947.00/paycheck');
    await s.shot('income-adjustment-form');
    await form.getByLabel('Label').fill('COLA yr 1');
    await form.getByRole('button', { name: 'Save adjustment' }).click();
    // The last save's notification may still show: wait for the row itself.
    await expect.poll(async () => (await adjustments(salary.id)).find((a) => a.effective_month === '2027-07-01')).toMatchObject({
      new_amount: 4947, label: 'COLA yr 1', sandbox_session_id: null,
    });
    await s.toast('Adjustment saved');
  });

  it('deletes an adjustment after asking and keeps the panel open', async () => {
    const salary = data.streams.find((st) => st.label === 'Salary')!;
    await streamRow('Salary').getByRole('button', { name: 'Adjustments' }).click();
    const list = s.panel('Adjustments — Salary');
    const cola = list.locator('.adjustment-row', { hasText: 'COLA yr 1' });
    await cola.getByRole('button', { name: 'Delete' }).click();
    const ask = page.getByRole('alertdialog');
    expect(await ask.locator('.dialog-message').textContent()).toBe('Delete this adjustment?');
    await ask.getByRole('button', { name: 'Confirm' }).click();
    await s.toast('Adjustment deleted');
    await expect.poll(() => list.locator('.adjustment-row').count()).toBe(2);
    expect(await list.isVisible()).toBe(true);
    expect((await adjustments(salary.id)).map((a) => a.effective_month)).toEqual(['2027-06-01', '2027-12-01']);
    await list.getByRole('button', { name: 'Close' }).click();
  });

  it('deletes a stream with its adjustments after asking, and projects again', async () => {
    const salary = data.streams.find((st) => st.label === 'Salary')!;
    const before = s.projectionRequests;
    await streamRow('Salary').getByRole('button', { name: 'Delete' }).click();
    const ask = page.getByRole('alertdialog');
    expect(await ask.locator('.dialog-message').innerText()).toBe('Delete "Salary"?\nAll adjustments will also be deleted.');
    await ask.getByRole('button', { name: 'Cancel' }).click();
    expect((await streams()).some((st) => st.id === salary.id)).toBe(true);

    await streamRow('Salary').getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Confirm' }).click();
    await s.toast('Stream deleted');
    expect(await page.getByRole('alertdialog').count()).toBe(0);
    await expect.poll(() => streamRow('Salary').count()).toBe(0);
    expect((await streams()).some((st) => st.id === salary.id)).toBe(false);
    expect(await adjustments(salary.id)).toEqual([]);
    await expect.poll(() => s.projectionRequests).toBeGreaterThan(before);
    expect(s.pageErrors).toEqual([]);
  });

  it('screenshots in both themes', async () => {
    await page.evaluate(() => localStorage.setItem('help_visible_income', 'true'));
    // Every stream of the baseline, by name, under the help.
    await s.screenshots('income', 'Income', async (p) => {
      const labels = (await streams()).map((st) => st.label);
      expect(labels.length).toBeGreaterThan(0);
      await streamRow(labels[0]).waitFor();
      expect(await p.locator('.help-panel .help-label').textContent()).toBe('How this works');
      for (const label of labels) expect(await streamRow(label).count()).toBe(1);
    });
  });
});
