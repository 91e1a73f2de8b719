// The Bills view in headless Chromium against tillora-server on a realistic
// household: the table with its badges, computed card payments and kept
// sort, a bill with every advanced option created and edited, a refused
// create, the scheduled payment changes, the seasonal amounts, deletion,
// and automatic bills left out. Screenshots in both themes.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page, Request } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Bill, MonthlyOverride, Projection, ScheduleEntry } from '../src/answers';
import { seedRealistic, type RealisticData } from './backend';
import { expectToast, openView, panel } from './journey';
import { expectPicture } from './picture';
import { startSession, type Session } from './session';
import { buildDir } from './server';

const today = '2027-03-15';
const artifacts = path.join(buildDir(), 'e2e-artifacts');

let j: Session;
let seeded: RealisticData;

beforeAll(async () => {
  mkdirSync(artifacts, { recursive: true });
  j = await startSession('bills', { today });
  seeded = await seedRealistic(j.api, today);
});

afterAll(async () => {
  await j?.close();
});

const row = (page: Page, label: string) =>
  page.locator('tbody tr', { has: page.locator('.bill-label', { hasText: new RegExp(`^${label}$`) }) });
// Each cell's text, its parts (blocks, badges, buttons) joined by one blank.
const cells = async (page: Page, label: string) =>
  (await row(page, label).locator('td').allInnerTexts()).map((t) => t.replace(/\s+/g, ' ').trim());
const shownLabels = (page: Page) => page.locator('tbody .bill-label').allTextContents();

async function billNamed(label: string): Promise<Bill> {
  const found = (await j.api.bills()).find((b) => b.label === label);
  if (!found) throw new Error(`no bill ${label}`);
  return found;
}

const usd = (n: number) => new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' }).format(n);

describe('the bill table', () => {
  it.each(['spring', 'night'] as const)('draws the household in the %s theme', async (theme) => {
    const { page } = j;
    await page.goto('http://127.0.0.1:8000/index.html');
    await page.evaluate((t) => localStorage.setItem('tillora_theme', t), theme);
    await openView(page, 'Bills');
    await page.getByRole('heading', { name: 'Regular bills' }).waitFor();
    // What the picture must show: the theme, its page colour, every bill, and
    // a bill's own figures.
    await expectPicture(page, theme, j.pageErrors);
    expect(await page.locator('tbody tr').count()).toBe(seeded.bills.length);
    expect((await cells(page, 'HOA Dues')).join(' ')).toContain(usd(210));
    expect((await cells(page, 'Homeowners Insurance')).join(' ')).toContain(usd(1460));
    await page.evaluate(() => document.fonts.ready);
    writeFileSync(path.join(artifacts, `bills-${theme}.png`), await page.screenshot());
  });

  it('has its help, its badges and the months bills end', async () => {
    const { page } = j;
    await page.getByRole('button', { name: '? How this works' }).click();
    expect(await page.locator('.help-body p').allInnerTexts()).toEqual([
      'Bills are recurring expenses that leave your accounts on a schedule — rent, utilities, subscriptions, insurance, loan payments, and so on.',
      'Not sure if something is a Bill or an Account? Credit cards are Accounts (they carry a balance). The monthly payment you make toward a credit card is a Bill — but Tillora can auto-generate that payment for you when you set up a credit card account.',
      'Use Envelope bills for variable spending categories like groceries or gas — you record each purchase against a monthly budget cap. Use end month to stop a bill at a future date (like a lease that expires).',
    ]);
    expect(await page.locator('.help-body strong').allInnerTexts())
      .toEqual(['Bills', 'Not sure if something is a Bill or an Account?', 'Envelope bills', 'end month']);
    expect(await page.locator('thead th').allInnerTexts()).toEqual(['Bill ↑', 'Category', 'Amount ↕', 'Frequency', '', 'Until', '']);

    expect(await cells(page, 'Internet')).toEqual(['Internet', 'Utilities', '$79.99 +3.0%/yr', 'Monthly', '', 'Ongoing', 'Edit Delete']);
    expect(await cells(page, 'Car Payment')).toEqual(['Car Payment', 'Transport', '$412.33', 'Monthly', '', 'September 2029', 'Edit Delete']);
    expect((await cells(page, 'Groceries'))[4]).toBe('Spending');
    expect((await cells(page, 'Mortgage'))[4]).toBe('Amortized');
    expect(await cells(page, 'Electric')).toEqual([
      'Electric', 'Utilities', '$145.00', 'Monthly', 'Seasonal', 'Ongoing', 'Seasonal amounts Edit Delete',
    ]);
    expect((await cells(page, 'Water & Sewer'))[3]).toBe('Every 2 months');
    expect((await cells(page, 'Store Card payment'))[1]).toBe('—');
    expect(await row(page, 'Childcare').getByRole('button', { name: '↑ scheduled' }).getAttribute('title'))
      .toBe('This bill has scheduled payment changes');
    expect(await row(page, 'Dental Plan').getByRole('button', { name: '↑ scheduled' }).count()).toBe(0);
  });

  // A computed payment is listed as the forecast makes it this month, with
  // the card it follows, never as the bill's stored amount.
  it('shows the computed payment of card bills, and names the cards paid in full', async () => {
    const { page } = j;
    const thisMonth = async () =>
      (await j.api.post<Projection>('/projection', { start_month: '2027-03-01', end_month: '2027-05-01' })).months;
    const minimum = await billNamed('Mastercard payment');
    expect(minimum.computed_payment).toBeGreaterThan(0);
    expect(minimum.display_amount).not.toBe(minimum.default_amount);
    const march = (await thisMonth())['2027-03-01'];
    expect((await cells(page, 'Mastercard payment'))[2])
      .toBe(`${usd(march.bills_applied[String(minimum.id)]!)} this month · follows Mastercard`);
    expect((await cells(page, 'Store Card payment'))[2]).toBe('$75.00');

    // The pay-in-full card's statement: $400 due now, $240 next month.
    const full = await billNamed('Visa Rewards payment');
    const visa = (await j.api.accounts()).find((a) => a.name === 'Visa Rewards')!;
    await j.api.post(`/accounts/${visa.id}/statement_window`, { paid_this_month: false, m1_amount: 400, m2_amount: 240 });
    await openView(page, 'Bills');
    await row(page, 'Visa Rewards payment').waitFor();
    // (The statement's amounts are schedule entries of the bill.)
    expect((await cells(page, 'Visa Rewards payment'))[2]).toBe('$400.00 ↑ scheduled this month · follows Visa Rewards');
    writeFileSync(path.join(artifacts, 'bills-computed-payment.png'), await row(page, 'Visa Rewards payment').screenshot());
    const months = await thisMonth();
    expect([months['2027-03-01'], months['2027-04-01']].map((m) => m.bills_applied[String(full.id)])).toEqual([400, 240]);
    await j.api.post(`/accounts/${visa.id}/statement_window`, { paid_this_month: false, m1_amount: null, m2_amount: null });
    await openView(page, 'Bills');
    await row(page, 'Visa Rewards payment').waitFor();
    // A card's own payment bill is managed from the card: no Delete that would leave the card unpaid.
    expect((await cells(page, 'Visa Rewards payment')).at(-1)).toBe('Edit Managed from the card');
    expect(await page.locator('.pay-in-full-cards li').allInnerTexts())
      .toEqual(['Visa Rewards\nPays in full\nCalculated monthly · see Cash Flow for details']);
  });

  it('sorts by label or by the default amount, and keeps the sort', async () => {
    const { page } = j;
    const byLabel = [...seeded.bills].map((b) => b.label).sort((a, b) => (a.toLowerCase() < b.toLowerCase() ? -1 : 1));
    expect(await shownLabels(page)).toEqual(byLabel);

    await page.getByRole('button', { name: 'Amount ↕' }).click();
    // The pay-in-full card's bill shows its computed payment but sorts by its default amount of 0.
    expect((await shownLabels(page)).slice(0, 4)).toEqual(['Visa Rewards payment', 'Cloud Storage', 'Music Service', 'Bank Fees']);
    await page.getByRole('button', { name: 'Amount ↑' }).click();
    expect((await shownLabels(page)).slice(0, 3)).toEqual(['Property Tax', 'Mortgage', 'Homeowners Insurance']);
    expect(await page.evaluate(() => localStorage.getItem('bills_sort'))).toBe('{"key":"default_amount","dir":"desc"}');

    await openView(page, 'Bills');
    expect(await page.locator('thead th').first().innerText()).toBe('Bill ↕');
    await page.getByRole('button', { name: 'Amount ↓' }).waitFor();
    expect((await shownLabels(page))[0]).toBe('Property Tax');
    await page.getByRole('button', { name: 'Bill ↕' }).click();
    expect(await shownLabels(page)).toEqual(byLabel);
  });
});

describe('the bill form', () => {
  it('creates a bill with its advanced options', async () => {
    const { page } = j;
    await page.getByRole('button', { name: '+ Add bill' }).click();
    const form = panel(page, 'New bill');
    // Measured once the panel has slid in: in mid-slide its box is off by a
    // fraction of a pixel.
    await form.evaluate((e) => Promise.all(e.getAnimations().map((a) => a.finished)));
    expect(await form.evaluate((e) => e.getBoundingClientRect().width)).toBe(520);
    expect(await form.locator('.bill-form-note').innerText()).toBe(
      '💳 Setting up a credit card? Add it as an Account instead — Tillora tracks the balance and auto-generates your payment.',
    );
    await form.getByLabel('Label').fill('Boat Slip');
    await form.getByLabel('Category').fill('Leisure');
    await form.getByRole('textbox', { name: 'Amount' }).fill('240');
    await form.getByLabel('Frequency').selectOption({ label: 'Quarterly' });
    expect(await form.getByLabel('Start month').innerText()).toBe('Mar 2027');
    await form.getByLabel('Pay from account').selectOption({ label: 'Joint Checking' });
    await form.getByRole('button', { name: 'Advanced options ▸' }).click();
    await form.getByLabel('End month').click();
    await form.getByRole('button', { name: 'Next year', exact: true }).click();
    await form.getByRole('button', { name: 'Dec', exact: true }).click();
    expect(await form.getByLabel('End month').innerText()).toBe('Dec 2028');
    await form.getByLabel('Annual escalation rate (%)').fill('3');
    expect(await form.getByLabel('Original principal').count()).toBe(0);
    await form.getByText('Enable amortization tracking').click();
    await form.getByText('Enter values from your original loan documents for accurate principal tracking.').waitFor();
    await form.getByLabel('Original principal').fill('12000');
    await form.getByLabel('Annual interest rate (%)').fill('6.75');
    await form.getByLabel('Term (months)').fill('48');
    await form.getByLabel('Origination date').fill('2027-03-01');
    await form.getByRole('button', { name: 'Save bill' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Bill added');

    const bill = await billNamed('Boat Slip');
    expect(bill).toMatchObject({
      category: 'Leisure', default_amount: 240, frequency: 'quarterly', start_month: '2027-03-01', end_month: '2028-12-01',
      pay_from_account_id: seeded.accounts['Joint Checking'].id, pay_to_account_id: null, escalation_rate: 0.03,
      loan_is_amortized: 1, loan_original_principal: 12000, loan_annual_rate: 0.0675, loan_term_months: 48,
      loan_origination_date: '2027-03-01', is_seasonal: 0, is_envelope: 0, notes: null,
    });
    expect(await cells(page, 'Boat Slip')).toEqual([
      'Boat Slip', 'Leisure', '$240.00 +3.0%/yr', 'Quarterly', 'Amortized', 'December 2028', 'Edit Delete',
    ]);
  });

  // The forecast never pays a bill from a card: the form names the account
  // that pays it instead (the default account here), and the choice is
  // stored as made.
  it('says which account pays a bill set to be paid from the default account, a card or a line of credit', async () => {
    const { page } = j;
    await page.getByRole('button', { name: '+ Add bill' }).click();
    const form = panel(page, 'New bill');
    await form.getByLabel('Label').fill('Streaming');
    await form.getByRole('textbox', { name: 'Amount' }).fill('18');
    const payFrom = form.getByLabel('Pay from account');
    const note = form.locator('.field', { has: page.getByLabel('Pay from account') }).locator('.field-hint');
    expect(await note.textContent()).toBe('The default account, Everyday Checking, pays this bill.');
    await payFrom.selectOption({ label: 'Home Equity Line' });
    expect(await note.textContent()).toBe('The forecast draws each payment on Home Equity Line: what you owe on it grows by the amount.');
    await payFrom.selectOption({ label: 'Store Card' });
    expect(await note.textContent()).toBe('A card never pays a bill in the forecast: Everyday Checking pays this one instead.');
    const firstMonth = async () => Object.values((await j.api.post<Projection>('/projection', {})).months)[0];
    const before = await firstMonth();
    await form.getByRole('button', { name: 'Save bill' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Bill added');
    const bill = await billNamed('Streaming');
    expect(bill.pay_from_account_id).toBe(seeded.accounts['Store Card'].id);
    // The account named is the one the forecast takes the money from.
    const after = await firstMonth();
    expect(after.bills_applied[String(bill.id)]).toBe(18);
    const change = (name: string) => {
      const id = String(seeded.accounts[name].id);
      return Math.round(((after.account_balances[id] ?? 0) - (before.account_balances[id] ?? 0)) * 100) / 100;
    };
    expect([change('Everyday Checking'), change('Store Card')]).toEqual([-18, 0]);
    await row(page, 'Streaming').getByRole('button', { name: 'Edit' }).click();
    const edit = panel(page, 'Edit bill');
    expect(await edit.locator('.field', { has: page.getByLabel('Pay from account') }).locator('.field-hint').textContent())
      .toBe('A card never pays a bill in the forecast: Everyday Checking pays this one instead.');
    await edit.getByRole('button', { name: 'Cancel' }).click();
  });

  it('edits a bill: its rates come back as percentages and an emptied end month is sent as null', async () => {
    const { page } = j;
    await row(page, 'Boat Slip').getByRole('button', { name: 'Edit' }).click();
    const form = panel(page, 'Edit bill');
    // Open at first: the bill has an end month, a rate and amortization.
    expect(await form.getByLabel('Annual escalation rate (%)').inputValue()).toBe('3');
    expect(await form.getByLabel('Annual interest rate (%)').inputValue()).toBe('6.75');
    expect(await form.getByLabel('Start month').innerText()).toBe('Mar 2027');
    await form.getByLabel('End month').click();
    await form.getByRole('button', { name: 'Clear', exact: true }).click();
    await form.getByRole('textbox', { name: 'Amount' }).fill('260');
    await form.getByText('Seasonal bill (varies by month of year)').click();
    await form.getByRole('button', { name: 'Save bill' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Bill updated');
    expect(await billNamed('Boat Slip')).toMatchObject({
      default_amount: 260, end_month: null, escalation_rate: 0.03, loan_annual_rate: 0.0675, is_seasonal: 1,
    });
    expect((await cells(page, 'Boat Slip')).slice(4, 6)).toEqual(['Seasonal Amortized', 'Ongoing']);
  });

  it('an untouched edit changes nothing that is stored', async () => {
    const { page, api } = j;
    const boat = await billNamed('Boat Slip');
    await api.patch(`/bills/${boat.id}`, {
      pay_to_account_id: seeded.accounts['Joint Checking'].id, notes: 'Marina B-12', end_month: '2029-06-01', escalation_rate: 0.0123456,
    });
    const before = await billNamed('Boat Slip');
    await openView(page, 'Bills');
    await row(page, 'Boat Slip').getByRole('button', { name: 'Edit' }).click();
    const form = panel(page, 'Edit bill');
    // Nothing differs from what is stored (a rate of many digits included),
    // so there is nothing to save and no "Bill updated" to say.
    const patches: unknown[] = [];
    const listen = (r: Request) => {
      if (r.method() === 'PATCH') patches.push(r.postDataJSON());
    };
    page.on('request', listen);
    expect(await form.getByRole('button', { name: 'Save bill' }).isDisabled()).toBe(true);
    await form.getByRole('button', { name: 'Cancel' }).click();
    await form.waitFor({ state: 'detached' });
    page.off('request', listen);
    expect(patches).toEqual([]);
    expect(await billNamed('Boat Slip')).toEqual(before);
  });

  // Every optional field emptied in the form is stored empty.
  it('clearing every optional field stores each as empty', async () => {
    const { page } = j;
    await row(page, 'Boat Slip').getByRole('button', { name: 'Edit' }).click();
    const form = panel(page, 'Edit bill');
    const clears: [string, () => Promise<unknown>][] = [
      ['category', () => form.getByLabel('Category').fill('')],
      ['pay_from_account_id', () => form.getByLabel('Pay from account').selectOption('')],
      ['pay_to_account_id', () => form.getByLabel('Apply payment to account (optional)').selectOption('')],
      ['end_month', async () => {
        await form.getByLabel('End month').click();
        await form.getByRole('button', { name: 'Clear', exact: true }).click();
      }],
      ['escalation_rate', () => form.getByLabel('Annual escalation rate (%)').fill('')],
      ['loan_original_principal', () => form.getByLabel('Original principal').fill('')],
      ['loan_annual_rate', () => form.getByLabel('Annual interest rate (%)').fill('')],
      ['loan_term_months', () => form.getByLabel('Term (months)').fill('')],
      ['loan_origination_date', () => form.getByLabel('Origination date').fill('')],
      ['notes', () => form.getByLabel('Notes').fill('')],
    ];
    for (const [, clear] of clears) await clear();
    await form.getByRole('button', { name: 'Save bill' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Bill updated');
    const bill = await billNamed('Boat Slip');
    expect(Object.fromEntries(clears.map(([key]) => [key, bill[key as keyof Bill]])))
      .toEqual(Object.fromEntries(clears.map(([key]) => [key, null])));
    expect(bill).toMatchObject({ label: 'Boat Slip', default_amount: 260, loan_is_amortized: 1 });
  });

  // Each text the back end would refuse is refused where it is typed: the
  // reason stands beside the field, the text stays, and Save waits.
  it('refuses amounts, labels, terms and month orders where they are typed', async () => {
    const { page } = j;
    await page.getByRole('button', { name: '+ Add bill' }).click();
    const form = panel(page, 'New bill');
    const save = form.getByRole('button', { name: 'Save bill' });
    const amount = form.getByRole('textbox', { name: 'Amount' });
    await form.getByLabel('Label').fill('Refund');
    for (const [typed, reason] of [
      ['-5', 'Enter an amount of 0 or more, without a minus sign'],
      ['-', 'Enter an amount such as 120 or 45.50'],
      ['.', 'Enter an amount such as 120 or 45.50'],
      ['12345678901234567890', 'Enter an amount no larger than $1,000,000,000,000'],
    ]) {
      await amount.fill(typed);
      expect(await amount.inputValue()).toBe(typed);
      expect(await form.locator('.field-error').allTextContents()).toEqual([reason]);
      expect(await save.isDisabled()).toBe(true);
    }
    await amount.fill('50');
    await form.getByLabel('Label').fill('  ');
    expect(await form.locator('.field-error').allTextContents()).toEqual(['Enter a label']);
    await form.getByLabel('Label').fill('Refund');
    await form.getByRole('button', { name: 'Advanced options ▸' }).click();
    await form.getByLabel('End month').click();
    await form.getByRole('button', { name: 'Feb', exact: true }).click();
    expect(await form.locator('.field-error').allTextContents()).toEqual(['The end month is before the start month']);
    await form.getByLabel('End month').click();
    await form.getByRole('button', { name: 'Clear', exact: true }).click();
    await form.getByText('Enable amortization tracking').click();
    await form.getByLabel('Term (months)').fill('12.5');
    expect(await form.getByLabel('Term (months)').inputValue()).toBe('12.5');
    expect(await form.locator('.field-error').allTextContents()).toEqual(['Enter a whole number of months, without a point']);
    expect(await save.isDisabled()).toBe(true);
    // Texts longer than are stored, beside their own fields, not on the form's error line.
    await form.getByLabel('Term (months)').fill('12');
    await form.getByLabel('Category').fill('c'.repeat(4001));
    await form.getByLabel('Notes').fill('n'.repeat(4001));
    expect(await form.locator('.field-error').allTextContents()).toEqual([
      'The category can be at most 4,000 characters long', 'The notes can be at most 4,000 characters long',
    ]);
    // Each beside its own field.
    expect(await form.locator('.field', { hasText: 'Notes' }).last().locator('.field-error').textContent())
      .toBe('The notes can be at most 4,000 characters long');
    expect(await form.locator('.form-error').count()).toBe(0);
    expect(await save.isDisabled()).toBe(true);
    await form.getByRole('button', { name: 'Cancel' }).click();
    expect((await j.api.bills()).some((b) => b.label === 'Refund')).toBe(false);
  });

  it('a save refused because its account was deleted meanwhile says so in plain words and stays open', async () => {
    const { page, api } = j;
    const gone = await api.createAccount({ name: 'Closing Soon', type: 'checking', current_balance: 10 });
    await openView(page, 'Bills');
    await page.getByRole('button', { name: '+ Add bill' }).click();
    const form = panel(page, 'New bill');
    await form.getByLabel('Label').fill('Gym');
    await form.getByRole('textbox', { name: 'Amount' }).fill('40');
    await form.getByLabel('Pay from account').selectOption({ label: 'Closing Soon' });
    await api.del(`/accounts/${gone.id}`);
    await form.getByRole('button', { name: 'Save bill' }).click();
    await form.locator('.form-error').waitFor();
    expect(await form.locator('.form-error').textContent())
      .toBe('An account or item this refers to no longer exists. Choose it again and save.');
    expect(await page.getByRole('status').count()).toBe(0);
    await form.getByLabel('Pay from account').selectOption('');
    await form.getByRole('button', { name: 'Save bill' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Bill added');
    expect((await billNamed('Gym')).pay_from_account_id).toBeNull();
  });

  it('a create whose reload fails closes the form, so the bill is not added twice', async () => {
    const { page } = j;
    let created = false;
    await page.route('http://127.0.0.1:8000/scenarios', (route) =>
      created
        ? route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ detail: 'reload failed' }) })
        : route.fallback(),
    );
    const onRequest = (r: { method(): string; url(): string }) => {
      if (r.method() === 'POST' && r.url().endsWith('/bills')) created = true;
    };
    page.on('request', onRequest);
    await page.getByRole('button', { name: '+ Add bill' }).click();
    const form = panel(page, 'New bill');
    const save = form.getByRole('button', { name: 'Save bill' });
    await form.getByLabel('Label').fill('Parking Permit');
    expect(await save.isDisabled()).toBe(true);
    await form.getByRole('textbox', { name: 'Amount' }).fill('35');
    await save.click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Reload failed.', 'error');
    await page.unroute('http://127.0.0.1:8000/scenarios');
    page.off('request', onRequest);
    expect((await j.api.bills()).filter((b) => b.label === 'Parking Permit').length).toBe(1);
  });

  it('deletes a bill after asking', async () => {
    const { page } = j;
    await row(page, 'Boat Slip').getByRole('button', { name: 'Delete' }).click();
    const dialog = page.getByRole('alertdialog');
    expect(await dialog.locator('.dialog-message').innerText()).toBe(
      'Delete "Boat Slip"?\nThis cannot be undone, and it will disappear from past months too. To stop a bill but keep its history, set an End month instead.',
    );
    await dialog.getByRole('button', { name: 'Confirm' }).click();
    await expectToast(page, 'Bill deleted');
    expect((await j.api.bills()).some((b) => b.label === 'Boat Slip')).toBe(false);
    await row(page, 'Boat Slip').waitFor({ state: 'detached' });
  });
});

describe('scheduled payment changes', () => {
  const scheduleOf = async (billId: number) =>
    (await j.api.get<ScheduleEntry[]>('/bill_schedule/all')).filter((e) => e.bill_id === billId);

  it('lists a bill\'s entries with their months, amounts, origin and labels', async () => {
    const { page } = j;
    await row(page, 'Fuel').getByRole('button', { name: '↑ scheduled' }).click();
    let sheet = panel(page, 'Scheduled payment changes — Fuel');
    expect(await sheet.locator('.schedule-row').allInnerTexts()).toEqual(['July 2027 only\n$400.00\nYour override\nRoad trip\nRemove']);
    await sheet.getByRole('button', { name: 'Close' }).click();

    await row(page, 'Childcare').getByRole('button', { name: '↑ scheduled' }).click();
    sheet = panel(page, 'Scheduled payment changes — Childcare');
    expect(await sheet.evaluate((e) => e.getBoundingClientRect().width)).toBeCloseTo(480, 1);
    expect(await sheet.locator('.panel-hint').innerText()).toBe(
      'These payment amounts override the default of $1,100.00 starting on the listed month. The projection uses the most recent entry that applies to each month — so an entry keeps governing until a later one replaces it. An entry for one month only changes just that month.',
    );
    expect(await sheet.locator('.panel-hint strong').textContent()).toBe('$1,100.00');
    expect(await sheet.locator('.schedule-row').allInnerTexts()).toEqual([
      'Starting September 2027\n$1,250.00\nYour override\nRate increase\nRemove',
      'Starting September 2029\nresumes normal amount\nYour override\nRemove',
    ]);
  });

  it('removes an entry, and with it the terminator that no longer ends anything', async () => {
    const { page } = j;
    const sheet = panel(page, 'Scheduled payment changes — Childcare');
    // The question names the entry; Cancel keeps it.
    const remove = sheet.getByRole('button', { name: 'Remove Starting September 2027: $1,250.00' });
    await remove.click();
    const question = page.getByRole('alertdialog');
    expect(await question.textContent()).toContain(
      'Remove the scheduled change "Starting September 2027: $1,250.00" of "Childcare"?',
    );
    await question.getByRole('button', { name: 'Cancel' }).click();
    expect(await sheet.locator('.schedule-row').count()).toBe(2);
    await remove.click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Remove' }).click();
    await expectToast(page, 'Removed the scheduled change "Starting September 2027: $1,250.00"');
    await sheet.getByText('No scheduled changes.').waitFor();
    expect(await scheduleOf((await billNamed('Childcare')).id)).toEqual([]);
    await sheet.getByRole('button', { name: 'Close' }).click();
    expect(await row(page, 'Childcare').getByRole('button', { name: '↑ scheduled' }).count()).toBe(0);
  });

  it('never lists an automatic bill, even one with scheduled changes', async () => {
    const { page, dbPath } = j;
    const fuel = await billNamed('Fuel');
    expect((await scheduleOf(fuel.id)).length).toBe(1);
    execFileSync('sqlite3', [dbPath, `UPDATE bills SET is_auto_generated = 1 WHERE id = ${fuel.id}`]);
    await openView(page, 'Bills');
    await row(page, 'Internet').waitFor();
    expect(await row(page, 'Fuel').count()).toBe(0);
    expect(await page.locator('tbody tr').count()).toBe((await j.api.bills()).length - 1);
  });
});

describe('seasonal amounts', () => {
  const overrides = async () =>
    Object.fromEntries(
      (await j.api.get<MonthlyOverride[]>(`/bills/${(await billNamed('Electric')).id}/overrides`)).map((o) => [o.month_number, o.amount]),
    );

  it('shows the stored month amounts, the default amount where none is stored', async () => {
    const { page } = j;
    await row(page, 'Electric').getByRole('button', { name: 'Seasonal amounts' }).click();
    const sheet = panel(page, 'Seasonal amounts — Electric');
    await sheet.getByText('Set the expected amount for each calendar month. Leave blank to use the default amount.').waitFor();
    expect(await sheet.locator('.seasonal-month').allTextContents()).toEqual([
      'January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December',
    ]);
    await expect.poll(() => sheet.getByLabel('June').inputValue()).toBe('210');
    expect(await sheet.getByLabel('July').inputValue()).toBe('245');
    expect(await sheet.getByLabel('January').inputValue()).toBe('');
    expect(await sheet.getByLabel('January').getAttribute('placeholder')).toBe('$145.00');
  });

  it('saves a changed month, stores an explicit 0, and removes an emptied month', async () => {
    const { page } = j;
    const sheet = panel(page, 'Seasonal amounts — Electric');
    const saveMonth = (name: string) => sheet.locator('.seasonal-row', { hasText: name }).getByRole('button', { name: 'Save' }).click();

    await sheet.getByLabel('July').fill('250');
    await saveMonth('July');
    await expectToast(page, 'July override saved');
    await sheet.getByLabel('August').fill('0');
    await saveMonth('August');
    await expectToast(page, 'August override saved');
    await sheet.getByLabel('June').fill('');
    await saveMonth('June');
    await expectToast(page, 'June override removed');
    expect(await overrides()).toEqual({ 7: 250, 8: 0 });

    await sheet.getByRole('button', { name: 'Close' }).click();
    await row(page, 'Electric').getByRole('button', { name: 'Seasonal amounts' }).click();
    const again = panel(page, 'Seasonal amounts — Electric');
    await expect.poll(() => again.getByLabel('July').inputValue()).toBe('250');
    expect(await again.getByLabel('August').inputValue()).toBe('0');
    expect(await again.getByLabel('June').inputValue()).toBe('');
    expect(j.pageErrors).toEqual([]);
  });

  it('saves a month on Enter, asks before closing over a typed month, and removes nothing that was not there', async () => {
    const { page } = j;
    const sheet = panel(page, 'Seasonal amounts — Electric');
    const save = (name: string) => sheet.locator('.seasonal-row', { hasText: name }).getByRole('button', { name: 'Save' });
    await sheet.getByLabel('August').fill('220');
    await sheet.getByLabel('August').press('Enter');
    await expectToast(page, 'August override saved');
    await expect.poll(overrides).toEqual({ 7: 250, 8: 220 });

    // March has no amount of its own: emptied it is unchanged, and text
    // that is no amount is refused beside it, never saved as "removed".
    expect(await save('March').isDisabled()).toBe(true);
    await sheet.getByLabel('March').fill('abc');
    await sheet.getByLabel('March').press('Enter');
    expect(await sheet.locator('.seasonal-row', { hasText: 'March' }).locator('.field-error').textContent())
      .toBe('Enter an amount such as 120 or 45.50');
    await sheet.getByLabel('March').fill('');
    expect(await save('March').isDisabled()).toBe(true);

    // A typed month not saved: Escape asks, keeping is the default.
    await sheet.getByLabel('September').fill('199');
    await page.keyboard.press('Escape');
    const question = page.getByRole('alertdialog', { name: 'You have changes that are not saved. Discard them?' });
    await question.waitFor();
    await page.keyboard.press('Enter'); // the focused "Keep editing"
    expect(await sheet.getByLabel('September').inputValue()).toBe('199');
    await sheet.getByRole('button', { name: 'Close' }).click();
    await question.getByRole('button', { name: 'Discard changes' }).click();
    await sheet.waitFor({ state: 'detached' });
    expect(await overrides()).toEqual({ 7: 250, 8: 220 });
    expect(j.pageErrors).toEqual([]);
  });
});

describe('a line of credit\'s payment bill', () => {
  it('says it is managed from the line of credit, not from a card', async () => {
    const { page, api } = j;
    await api.createAccount({
      name: 'HELOC', type: 'line_of_credit', current_balance: 9000, interest_rate: 0.08, loc_payment_type: 'interest_only',
      cc_payment_account_id: seeded.accounts['Everyday Checking'].id,
    });
    await openView(page, 'Bills');
    await row(page, 'HELOC payment').waitFor();
    expect((await cells(page, 'HELOC payment')).at(-1)).toBe('Edit Managed from the line of credit');
    expect((await cells(page, 'Visa Rewards payment')).at(-1)).toBe('Edit Managed from the card');
  });
});
