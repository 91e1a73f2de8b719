// The Accounts view in headless Chromium against tillora-server: every
// account type through the form, a card in each payment mode with its
// set-up, edits that keep signed balances and stored rates, balance updates,
// the default account, deletion, the payment-mode switch confirmed after a
// Prune plan, and a create whose follow-up fails.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Account, Bill, ScheduleEntry, Settings, StatementWindow } from '../src/answers';
import { seedRealistic } from './backend';
import { expectToast, openView, panel } from './journey';
import { expectPicture } from './picture';
import { startSession, type Session } from './session';
import { buildDir } from './server';

const today = '2027-03-15';

const row = (page: Page, name: string) => page.locator('tbody tr', { has: page.locator('.account-name', { hasText: name }) });

async function accountNamed(j: Session, name: string): Promise<Account> {
  const found = (await j.api.accounts()).find((a) => a.name === name);
  if (!found) throw new Error(`no account ${name}`);
  return found;
}

const settings = (j: Session) => j.api.get<Settings>('/settings');

async function startNew(page: Page, name: string, type: string) {
  await page.getByRole('button', { name: '+ Add account' }).click();
  const form = panel(page, 'New account');
  await form.getByLabel('Account name').fill(name);
  await form.getByLabel('Type').selectOption(type);
  return form;
}

// One server and browser for the journeys below, which build on each other.
let j: Session;

beforeAll(async () => {
  j = await startSession('accounts', { today });
  await openView(j.page, 'Accounts');
});

afterAll(async () => {
  await j?.close();
});

describe('accounts of every type', () => {
  it('starts empty; a pay-in-full card with no checking account cannot be saved', async () => {
    const { page } = j;
    await page.getByText('Plant your first seed — add a checking account to begin.').waitFor();
    await page.getByRole('button', { name: '? How this works' }).click();
    expect(await page.locator('.help-body p').allInnerTexts()).toEqual([
      'Accounts are the places your money actually lives — checking, savings, investments, and credit cards. They carry real balances that anchor your forecast.',
      'Credit cards belong here, not in Bills. Add your credit card as an account so Tillora can track its balance and project payoff. Bills is for recurring expenses like utilities, subscriptions, and insurance.',
      'Update balances regularly (weekly is ideal) to keep your forecast accurate. Click any account row to edit it, or use the Dashboard tiles for quick updates.',
    ]);
    expect(await page.locator('.help-body strong').allInnerTexts()).toEqual(['Accounts', 'Credit cards belong here, not in Bills.']);
    const form = await startNew(page, 'Visa', 'credit_card');
    expect(await form.getByLabel('Account name').getAttribute('placeholder')).toBe('Thistle Rewards, Store Card, etc.');
    await form.getByText('A quick note before you start').waitFor();
    await form.getByRole('radio', { name: /Pay it off each month/ }).click();
    await form.getByText('No checking account found — add one first, then come back to finish setup.').waitFor();
    expect(await form.getByRole('button', { name: 'Add card →' }).isDisabled()).toBe(true);
    await form.getByRole('button', { name: 'Cancel' }).click();
    expect(await j.api.accounts()).toEqual([]);
  });

  it('the first checking account has the default toggle on and becomes the default', async () => {
    const { page } = j;
    const form = await startNew(page, '', 'checking');
    expect(await form.getByRole('button', { name: 'Save account' }).isDisabled()).toBe(true);
    await form.getByLabel('Account name').fill('Everyday Checking');
    await form.getByLabel('Current balance').fill('2500');
    expect(await form.getByLabel('Use as default account for bill pay').isChecked()).toBe(true);
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account created');
    await form.waitFor({ state: 'detached' });
    const checking = await accountNamed(j, 'Everyday Checking');
    expect(checking).toMatchObject({ type: 'checking', current_balance: 2500 });
    expect((await settings(j)).default_account_id).toBe(checking.id);
    const r = row(page, 'Everyday Checking');
    expect(await r.getByRole('button', { name: '★ Default' }).isDisabled()).toBe(true);
    expect(await r.locator('td').nth(3).textContent()).toBe('$2,500.00');
    expect(await r.locator('td').nth(4).textContent()).toBe(today);
  });

  it('savings with an interest rate, investment with a growth rate, and an other asset', async () => {
    const { page } = j;
    let form = await startNew(page, 'Rainy Day', 'savings');
    expect(await form.getByLabel('Use as default account for bill pay').isChecked()).toBe(false);
    await form.getByLabel('Current balance').fill('10000');
    expect(await form.getByLabel('Annual interest rate (%)').count()).toBe(0);
    await form.getByRole('button', { name: 'Advanced options ▸' }).click();
    await form.getByText('e.g. enter 4.25 for 4.25% a year. The projection adds a twelfth of it each month, compounding: a yearly rate, not an APY.').waitFor();
    await form.getByLabel('Annual interest rate (%)').fill('4.25');
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account created');

    form = await startNew(page, 'Brokerage', 'investment');
    await form.getByLabel('Current balance').fill('38120.44');
    // Open at first for an investment.
    await form.getByLabel('Expected annual growth rate (%)').fill('7');
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account created');

    form = await startNew(page, 'House', 'other');
    await form.getByLabel('Current balance').fill('350000');
    await form.getByLabel('Notes').fill('Appraised 2026');
    expect(await form.getByLabel('Use as default account for bill pay').count()).toBe(0);
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account created');

    expect(await accountNamed(j, 'Rainy Day')).toMatchObject({ type: 'savings', current_balance: 10000, interest_rate: 0.0425 });
    expect(await accountNamed(j, 'Brokerage')).toMatchObject({ type: 'investment', interest_rate: 0.07 });
    expect(await accountNamed(j, 'House')).toMatchObject({ type: 'other', notes: 'Appraised 2026', interest_rate: null });
    expect(await row(page, 'House').locator('.badge').allTextContents()).toEqual(['Other asset']);
    expect(await row(page, 'House').getByRole('button', { name: '☆ Set default' }).count()).toBe(0);
    expect(await row(page, 'Rainy Day').getByRole('button', { name: '☆ Set default' }).getAttribute('title'))
      .toBe('Set as default account for bill pay');
  });

  it('a line of credit paid interest-only gets its interest bill from the chosen account', async () => {
    const { page } = j;
    const form = await startNew(page, 'HELOC', 'line_of_credit');
    await form.getByText('Line of credit settings').waitFor();
    await form.getByLabel('Current balance drawn').fill('12000');
    await form.getByLabel('Annual interest rate (%)').fill('8.5');
    await form.getByLabel('Credit limit (max draw)').fill('50000');
    expect(await form.getByLabel('Auto-generate interest bill').inputValue()).toBe('interest_only');
    await form.getByLabel('Pay interest from').selectOption({ label: 'Everyday Checking' });
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account created');

    const checking = await accountNamed(j, 'Everyday Checking');
    const line = await accountNamed(j, 'HELOC');
    expect(line).toMatchObject({
      current_balance: 12000, interest_rate: 0.085, credit_limit: 50000, loc_payment_type: 'interest_only',
      cc_payment_account_id: checking.id,
    });
    const bill = (await j.api.bills()).find((b) => b.label === 'HELOC payment')!;
    expect(bill).toMatchObject({ pay_to_account_id: line.id, pay_from_account_id: checking.id, computed_payment: 85 });
    const r = row(page, 'HELOC');
    expect(await r.locator('.badge').allTextContents()).toEqual(['Line of credit', 'Interest only']);
    expect(await r.locator('.negative').textContent()).toBe('−$12,000.00');
    expect(await r.getByRole('button', { name: 'Change mode' }).count()).toBe(0);
  });

  it('a pay-in-full card with a balance goes on to its statement set-up', async () => {
    const { page } = j;
    const form = await startNew(page, 'Visa', 'credit_card');
    await form.getByRole('radio', { name: /Pay it off each month/ }).click();
    await form.getByLabel('Current balance').fill('1200');
    expect(await form.getByRole('button', { name: 'Add card →' }).isDisabled()).toBe(true);
    // What holds the button back is marked as required.
    expect(await form.locator('.field-label-text', { hasText: 'Autopay from' }).textContent()).toBe('Autopay from *');
    expect(await form.locator('.card-wizard-note li').nth(1).textContent()).toBe(
      'How you pay it — in full each month, a fixed amount, or the minimum — and which account pays it.',
    );
    await form.getByLabel('Autopay from').selectOption({ label: 'Everyday Checking' });
    await form.getByRole('button', { name: 'Add card →' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account created');

    const setup = panel(page, 'Statement setup');
    await setup.getByText('is set to pay off in full each month.', { exact: false }).waitFor();
    expect(await setup.locator('strong').first().textContent()).toBe('Visa');
    await setup.getByText('March 2027 payment').waitFor();
    await setup.getByPlaceholder('Amount due').fill('400');
    await setup.getByPlaceholder('Not posted yet').fill('250');
    expect(await setup.locator('.statement-window-carry').textContent()).toBe('→ carries to May 2027 $550.00');
    await setup.getByRole('button', { name: 'Done' }).click();
    await expectToast(page, 'Statement set up');
    await setup.waitFor({ state: 'detached' });

    const visa = await accountNamed(j, 'Visa');
    expect(visa).toMatchObject({ cc_payment_type: 'full', current_balance: 1200, interest_rate: null });
    expect(await j.api.get<StatementWindow>(`/accounts/${visa.id}/statement_window`))
      .toMatchObject({ m1_amount: 400, m2_amount: 250, paid_this_month: false });
    expect(await row(page, 'Visa').locator('.badge').allTextContents()).toEqual(['Credit card', 'Pays in full']);
  });

  it('a pay-in-full card created at 0 opens no statement set-up', async () => {
    const { page } = j;
    const form = await startNew(page, 'Zero Card', 'credit_card');
    await form.getByRole('radio', { name: /Pay it off each month/ }).click();
    await form.getByLabel('Autopay from').selectOption({ label: 'Rainy Day' });
    await form.getByRole('button', { name: 'Add card →' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account created');
    await row(page, 'Zero Card').waitFor();
    expect(await page.getByRole('dialog').count()).toBe(0);
  });

  it('a fixed-payment card proposes 2 % of its balance for its payment bill', async () => {
    const { page } = j;
    const form = await startNew(page, 'Store Card', 'credit_card');
    await form.getByRole('radio', { name: /Fixed monthly payment/ }).click();
    await form.getByLabel('Current balance').fill('5000');
    await form.getByLabel('Interest rate / APR (%)').fill('27.9');
    await form.getByRole('button', { name: 'Add card →' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account created');

    const setup = panel(page, 'Set up payment bill');
    const amount = setup.getByLabel('Monthly payment amount');
    expect(await amount.getAttribute('placeholder')).toBe('100');
    expect(await setup.getByLabel('Pay from').inputValue()).toBe(String((await accountNamed(j, 'Everyday Checking')).id));
    await setup.getByRole('button', { name: 'Create payment bill' }).click();
    await expectToast(page, 'Payment bill created');
    await setup.waitFor({ state: 'detached' });

    const card = await accountNamed(j, 'Store Card');
    const checking = await accountNamed(j, 'Everyday Checking');
    expect(card).toMatchObject({ cc_payment_type: 'fixed', cc_fixed_amount: 100, interest_rate: 0.279, cc_payment_account_id: checking.id });
    expect((await j.api.bills()).find((b) => b.label === 'Store Card payment'))
      .toMatchObject({ default_amount: 100, pay_from_account_id: checking.id, pay_to_account_id: card.id });
    expect(await row(page, 'Store Card').locator('.badge').allTextContents()).toEqual(['Credit card', 'Fixed $100.00']);
  });

  it('a minimum-payment card closes its panel after the create', async () => {
    const { page } = j;
    const form = await startNew(page, 'Mastercard', 'credit_card');
    await form.getByRole('radio', { name: /Minimum payment/ }).click();
    await form.getByLabel('Current balance').fill('3480');
    await form.getByLabel('Interest rate / APR (%)').fill('24.9');
    await form.getByLabel('Pay from').selectOption({ label: 'Rainy Day' });
    await form.getByRole('button', { name: 'Add card →' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account created');
    await row(page, 'Mastercard').waitFor();
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(await accountNamed(j, 'Mastercard')).toMatchObject({ cc_payment_type: 'minimum', interest_rate: 0.249 });
    expect(await row(page, 'Mastercard').locator('.badge').allTextContents()).toEqual(['Credit card', 'Minimum']);
    expect(await row(page, 'Mastercard').locator('.negative').textContent()).toBe('−$3,480.00');
  });

  it('editing keeps an overdrawn account signed; a card stored negative reads as owed, as the forecast counts it', async () => {
    const { page, api } = j;
    const checking = await accountNamed(j, 'Everyday Checking');
    const visa = await accountNamed(j, 'Visa');
    await api.put(`/accounts/${checking.id}/balance`, { current_balance: -50 });
    await api.put(`/accounts/${visa.id}/balance`, { posted_balance: -30 });
    await openView(page, 'Accounts');
    expect(await row(page, 'Everyday Checking').locator('.negative').textContent()).toBe('−$50.00');
    expect(await row(page, 'Visa').locator('.negative').textContent()).toBe('−$30.00');

    await row(page, 'Everyday Checking').getByRole('button', { name: 'Edit' }).click();
    let form = panel(page, 'Edit account');
    expect(await form.getByLabel('Type').isDisabled()).toBe(true);
    await form.getByText("An account's type can't be changed. To switch, create a new account.").waitFor();
    expect(await form.getByLabel('Current balance').inputValue()).toBe('-50');
    await form.getByLabel('Account name').fill('Main Checking');
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account updated');
    expect(await accountNamed(j, 'Main Checking')).toMatchObject({ id: checking.id, current_balance: -50 });

    // The balance update starts from the signed balance too.
    await row(page, 'Main Checking').getByRole('button', { name: 'Update balance' }).click();
    const update = panel(page, 'Update balance');
    expect(await update.getByLabel('Current balance').inputValue()).toBe('-50');
    await update.getByRole('button', { name: 'Update balance' }).click();
    await update.waitFor({ state: 'detached' });
    expect((await accountNamed(j, 'Main Checking')).current_balance).toBe(-50);

    // A click on the row opens its edit form too.
    await row(page, 'Visa').locator('.account-name').click();
    form = panel(page, 'Edit account');
    expect(await form.getByLabel('Current balance').inputValue()).toBe('30');
    await form.getByLabel('Credit limit').fill('8000');
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account updated');
    expect(await accountNamed(j, 'Visa')).toMatchObject({ current_balance: -30, credit_limit: 8000, cc_payment_type: 'full' });
  });

  it('an untouched balance is not sent, so a balance recorded meanwhile stays', async () => {
    const { page, api } = j;
    const checking = await accountNamed(j, 'Main Checking');
    await row(page, 'Main Checking').getByRole('button', { name: 'Edit' }).click();
    const form = panel(page, 'Edit account');
    expect(await form.getByLabel('Current balance').inputValue()).toBe('-50');
    await api.put(`/accounts/${checking.id}/balance`, { current_balance: 321 });
    await form.getByLabel('Notes').fill('Joint with Sam');
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account updated');
    expect(await accountNamed(j, 'Main Checking')).toMatchObject({ current_balance: 321, notes: 'Joint with Sam' });
  });

  it('rates: a stored 0.005 shows 0.5, a stored 1.5 shows as 150 %, and both go back unchanged', async () => {
    const { page, api } = j;
    const savings = await accountNamed(j, 'Rainy Day');
    const brokerage = await accountNamed(j, 'Brokerage');
    await api.patch(`/accounts/${savings.id}`, { interest_rate: 0.005 });
    await api.patch(`/accounts/${brokerage.id}`, { interest_rate: 1.5 });
    await openView(page, 'Accounts');

    await row(page, 'Rainy Day').getByRole('button', { name: 'Edit' }).click();
    let form = panel(page, 'Edit account');
    // Open at first because a rate is set.
    expect(await form.getByLabel('Annual interest rate (%)').inputValue()).toBe('0.5');
    await form.getByLabel('Account name').fill('Rainy Day Fund');
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account updated');
    expect((await accountNamed(j, 'Rainy Day Fund')).interest_rate).toBe(0.005);

    await row(page, 'Brokerage').getByRole('button', { name: 'Edit' }).click();
    form = panel(page, 'Edit account');
    expect(await form.getByLabel('Expected annual growth rate (%)').inputValue()).toBe('150');
    await form.getByLabel('Notes').fill('Index funds');
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account updated');
    expect((await accountNamed(j, 'Brokerage')).interest_rate).toBe(1.5);

    await row(page, 'Brokerage').getByRole('button', { name: 'Edit' }).click();
    form = panel(page, 'Edit account');
    await form.getByLabel('Expected annual growth rate (%)').fill('6.5');
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account updated');
    expect((await accountNamed(j, 'Brokerage')).interest_rate).toBe(0.065);
  });

  it('a card\'s balance update adds its pending charges to the posted balance', async () => {
    const { page } = j;
    await row(page, 'Mastercard').getByRole('button', { name: 'Update balance' }).click();
    const form = panel(page, 'Update balance');
    expect(await form.getByText('Update the current balance for').textContent())
      .toBe('Update the current balance for Mastercard. This becomes the starting point for your forecast.');
    expect(await form.getByLabel('Posted balance').inputValue()).toBe('3480');
    await form.getByLabel('Posted balance').fill('800');
    await form.getByRole('button', { name: '+ Add pending transactions' }).click();
    await form.getByLabel('Pending transactions').fill('45.50');
    expect(await form.locator('.balance-summary').innerText()).toMatch(/Posted\s+\$800\.00\s+Pending\s+\$45\.50\s+Total balance\s+\$845\.50/);
    await form.getByRole('button', { name: 'Update balance' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Balance updated');
    expect((await accountNamed(j, 'Mastercard')).current_balance).toBe(845.5);
    expect(await row(page, 'Mastercard').locator('.negative').textContent()).toBe('−$845.50');

    await row(page, 'House').getByRole('button', { name: 'Update balance' }).click();
    const plain = panel(page, 'Update balance');
    expect(await plain.getByRole('button', { name: '+ Add pending transactions' }).count()).toBe(0);
    await plain.getByLabel('Current balance').fill('362500');
    await plain.getByRole('button', { name: 'Update balance' }).click();
    await plain.waitFor({ state: 'detached' });
    await expectToast(page, 'Balance updated');
    expect((await accountNamed(j, 'House')).current_balance).toBe(362500);
  });

  it('unticking the default clears it; "☆ Set default" makes another account the default', async () => {
    const { page } = j;
    await row(page, 'Main Checking').getByRole('button', { name: 'Edit' }).click();
    const form = panel(page, 'Edit account');
    expect(await form.getByLabel('Use as default account for bill pay').isChecked()).toBe(true);
    await form.getByText('Use as default account for bill pay').click();
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Account updated');
    expect((await settings(j)).default_account_id).toBeNull();
    expect(await page.getByRole('button', { name: '★ Default' }).count()).toBe(0);

    await row(page, 'Rainy Day Fund').getByRole('button', { name: '☆ Set default' }).click();
    await expectToast(page, 'Rainy Day Fund set as default account');
    expect((await settings(j)).default_account_id).toBe((await accountNamed(j, 'Rainy Day Fund')).id);
    await row(page, 'Rainy Day Fund').getByRole('button', { name: '★ Default' }).waitFor();
  });

  it('delete asks first, then removes the account and its payment bill', async () => {
    const { page } = j;
    await row(page, 'Zero Card').getByRole('button', { name: 'Delete' }).click();
    const dialog = page.getByRole('alertdialog');
    expect(await dialog.locator('.dialog-message').innerText()).toMatch(
      /^Delete "Zero Card"\?\nThis cannot be undone\. Its balance history will be deleted\.\n/,
    );
    // The card is no one's fallback: only what is its own goes with it.
    expect(await dialog.locator('.delete-effects li').allInnerTexts()).toEqual([
      'Its own payment bills: "Zero Card payment" — will be deleted.',
    ]);
    expect(await dialog.locator('.delete-fallback').count()).toBe(0);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect((await j.api.accounts()).some((a) => a.name === 'Zero Card')).toBe(true);

    await row(page, 'Zero Card').getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Confirm' }).click();
    await expectToast(page, 'Account deleted');
    expect((await j.api.accounts()).some((a) => a.name === 'Zero Card')).toBe(false);
    expect((await j.api.bills()).some((b) => b.label === 'Zero Card payment')).toBe(false);
    expect(await row(page, 'Zero Card').count()).toBe(0);
    expect(j.pageErrors).toEqual([]);
  });
});

describe('the payment-mode switch after a Prune plan', () => {
  let cardA: Account;
  let billA: Bill;

  // A plan over the minimum-payment and the fixed-payment card.
  beforeAll(async () => {
    cardA = await accountNamed(j, 'Mastercard');
    const cardB = await accountNamed(j, 'Store Card');
    await j.api.post('/strategy/apply', { attack_order: [cardA.id, cardB.id], monthly_budget: 700 });
    billA = (await j.api.bills()).find((b) => b.label === 'Mastercard payment')!;
    await openView(j.page, 'Accounts');
  });

  const planRowsOfA = async () =>
    (await j.api.get<ScheduleEntry[]>('/bill_schedule/all'))
      .filter((e) => e.bill_id === billA.id && e.effective_month >= '2027-03-01' && !e.is_terminator);

  it('a fixed switch needs an amount', async () => {
    const { page } = j;
    await row(page, 'Store Card').getByRole('button', { name: 'Change mode' }).click();
    const form = panel(page, 'Change payment mode');
    expect(await form.getByLabel('Payment mode').inputValue()).toBe('fixed');
    expect(await form.getByRole('textbox', { name: 'Fixed monthly payment' }).inputValue()).toBe('100');
    await form.getByRole('textbox', { name: 'Fixed monthly payment' }).fill('');
    expect(await form.getByRole('button', { name: 'Change mode' }).isDisabled()).toBe(true);
    await form.getByRole('button', { name: 'Cancel' }).click();
  });

  it('asks before removing the plan\'s amounts; Cancel changes nothing', async () => {
    const { page } = j;
    expect((await planRowsOfA()).length).toBeGreaterThan(0);
    await row(page, 'Mastercard').getByRole('button', { name: 'Change mode' }).click();
    const form = panel(page, 'Change payment mode');
    expect(await form.locator('.panel-hint').innerText()).toBe('Change how Mastercard payments are computed.');
    expect(await form.getByLabel('Payment mode').inputValue()).toBe('minimum');
    await form.getByLabel('Payment mode').selectOption('full');
    expect(await form.getByRole('textbox', { name: 'Fixed monthly payment' }).count()).toBe(0);
    await form.getByRole('button', { name: 'Change mode' }).click();
    // The question lists exactly what goes: the plan's payments from this
    // month on every card (Clear's removal), each card's bill named, and the plan itself.
    const dialog = page.getByRole('alertdialog');
    const plan = (await j.api.get<ScheduleEntry[]>('/bill_schedule/all'))
      .filter((e) => e.source === 'prune' && e.effective_month >= '2027-03-01');
    const onBills = [...new Set(plan.map((e) => e.bill_id))];
    expect(onBills.length).toBe(2);
    const labels = onBills.map((id) => (id === billA.id ? 'Mastercard payment' : 'Store Card payment'));
    const own = (await planRowsOfA()).filter((e) => e.source !== 'prune' && e.source !== 'system');
    expect(own).toEqual([]);
    const first = plan.map((e) => e.effective_month).sort()[0];
    expect(first).toBe('2027-03-01');
    await dialog.locator('li').first().waitFor();
    expect(await dialog.locator('.dialog-message p').allTextContents()).toEqual(['Changing how Mastercard is paid deletes:', 'Continue?']);
    expect(await dialog.locator('li').allTextContents()).toEqual([
      `the Prune plan's ${plan.length} scheduled payments from March 2027 (${labels.join(', ')})`,
      'the applied Prune plan, which names this card',
    ]);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect((await j.api.accounts()).find((a) => a.id === cardA.id)!.cc_payment_type).toBe('minimum');
    expect(await j.api.get('/strategy')).not.toBeNull();
    expect(await form.locator('.form-error').count()).toBe(0);
  });

  it('Confirm sends the switch again with the confirmation and drops the plan', async () => {
    const { page } = j;
    const form = panel(page, 'Change payment mode');
    await form.getByRole('button', { name: 'Change mode' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Confirm' }).click();
    await expectToast(page, 'Payment mode updated');
    await form.waitFor({ state: 'detached' });
    expect((await j.api.accounts()).find((a) => a.id === cardA.id)!.cc_payment_type).toBe('full');
    expect(await j.api.get('/strategy')).toBeNull();
    expect(await planRowsOfA()).toEqual([]);
    expect(await row(page, 'Mastercard').locator('.badge').allTextContents()).toEqual(['Credit card', 'Pays in full']);
  });

  it('a switch without scheduled amounts at stake goes through at once', async () => {
    const { page } = j;
    await row(page, 'Mastercard').getByRole('button', { name: 'Change mode' }).click();
    const form = panel(page, 'Change payment mode');
    await form.getByLabel('Payment mode').selectOption('fixed');
    await form.getByRole('textbox', { name: 'Fixed monthly payment' }).fill('150');
    await form.getByRole('button', { name: 'Change mode' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Payment mode updated');
    expect(await page.getByRole('alertdialog').count()).toBe(0);
    expect((await j.api.accounts()).find((a) => a.id === cardA.id)).toMatchObject({ cc_payment_type: 'fixed', cc_fixed_amount: 150 });
    expect((await j.api.bills()).find((b) => b.id === billA.id)!.default_amount).toBe(150);
    expect(j.pageErrors).toEqual([]);
  });
});

describe('a create whose follow-up fails', () => {
  it('closes the form with the error instead of offering to create the account again', async () => {
    const { page } = j;
    await page.route('http://127.0.0.1:8000/settings', (route) =>
      route.request().method() === 'PATCH'
        ? route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ detail: 'settings are locked' }) })
        : route.fallback(),
    );
    const before = (await j.api.accounts()).length;
    const form = await startNew(page, 'Second Checking', 'checking');
    await form.getByText('Use as default account for bill pay').click();
    expect(await form.getByLabel('Use as default account for bill pay').isChecked()).toBe(true);
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(page, 'Settings are locked.', 'error');
    await row(page, 'Second Checking').waitFor();
    const after = await j.api.accounts();
    expect(after.length).toBe(before + 1);
    expect(after.filter((a) => a.name === 'Second Checking').length).toBe(1);
    await page.unroute('http://127.0.0.1:8000/settings');
  });

  it('a refused create shows its message in the form and can be tried again', async () => {
    const { page } = j;
    let refused = 0;
    await page.route('http://127.0.0.1:8000/accounts', (route) => {
      if (route.request().method() !== 'POST' || refused > 0) return route.fallback();
      refused++;
      return route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ detail: 'disk is full' }) });
    });
    const form = await startNew(page, 'Holiday Savings', 'savings');
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.locator('.form-error').waitFor();
    expect(await form.locator('.form-error').textContent()).toBe('Disk is full.');
    expect((await j.api.accounts()).some((a) => a.name === 'Holiday Savings')).toBe(false);
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    expect((await j.api.accounts()).filter((a) => a.name === 'Holiday Savings').length).toBe(1);
    await page.unroute('http://127.0.0.1:8000/accounts');
    expect(j.pageErrors).toEqual([]);
  });
});

describe('what an account save stores', () => {
  type Form = ReturnType<typeof panel>;
  const stored = async (name: string) => {
    const { updated_at: _u, ...account } = (await accountNamed(j, name)) as Account & { updated_at?: string };
    return account;
  };
  const openEdit = async (name: string) => {
    await openView(j.page, 'Accounts');
    await row(j.page, name).getByRole('button', { name: 'Edit' }).click();
    return panel(j.page, 'Edit account');
  };

  it.each(['Store Card', 'HELOC', 'Rainy Day Fund', 'Mastercard'])('%s untouched offers no save and changes nothing stored', async (name) => {
    const before = await stored(name);
    const form = await openEdit(name);
    expect(await form.getByRole('button', { name: 'Save account' }).isDisabled()).toBe(true);
    expect(await form.locator('.panel-unchanged').textContent()).toBe('Nothing has changed yet, so there is nothing to save.');
    await form.getByRole('button', { name: 'Cancel' }).click();
    await form.waitFor({ state: 'detached' });
    expect(await stored(name)).toEqual(before);
  });

  const families: { name: string; seed: Record<string, unknown>; clears: [string, (form: Form) => Promise<unknown>][] }[] = [
    {
      name: 'Mastercard', seed: { notes: 'Travel', credit_limit: 8000 },
      clears: [
        ['notes', (f) => f.getByLabel('Notes').fill('')],
        ['credit_limit', (f) => f.getByLabel('Credit limit').fill('')],
        ['interest_rate', (f) => f.getByLabel('Annual interest rate / APR (%)').fill('')],
        ['cc_payment_account_id', (f) => f.getByLabel('Pay from').selectOption('')],
      ],
    },
    {
      name: 'HELOC', seed: {},
      clears: [
        ['credit_limit', (f) => f.getByLabel('Credit limit (max draw)').fill('')],
        ['interest_rate', (f) => f.getByLabel('Annual interest rate (%)').fill('')],
        ['loc_payment_type', (f) => f.getByLabel('Auto-generate interest bill').selectOption('')],
      ],
    },
    {
      name: 'Rainy Day Fund', seed: { notes: 'Six months', interest_rate: 0.04 },
      clears: [
        ['notes', (f) => f.getByLabel('Notes').fill('')],
        ['interest_rate', (f) => f.getByLabel('Annual interest rate (%)').fill('')],
      ],
    },
  ];

  it.each(families)('$name with every optional field emptied is stored empty', async ({ name, seed, clears }) => {
    await j.api.patch(`/accounts/${(await accountNamed(j, name)).id}`, seed);
    const form = await openEdit(name);
    for (const [, clear] of clears) await clear(form);
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expectToast(j.page, 'Account updated');
    const after: Record<string, unknown> = await stored(name);
    expect(Object.fromEntries(clears.map(([key]) => [key, after[key]]))).toEqual(Object.fromEntries(clears.map(([key]) => [key, null])));
  });

  it('a credit line switched to "No" loses its interest bill, and switched back gets one', async () => {
    const line = await accountNamed(j, 'HELOC');
    expect((await j.api.bills()).some((b) => b.pay_to_account_id === line.id)).toBe(false);
    const form = await openEdit('HELOC');
    await form.getByLabel('Auto-generate interest bill').selectOption('interest_only');
    const rainy = await accountNamed(j, 'Rainy Day Fund');
    await form.getByLabel('Pay interest from').selectOption(String(rainy.id));
    await form.getByRole('button', { name: 'Save account' }).click();
    await form.waitFor({ state: 'detached' });
    await expect.poll(async () => (await j.api.bills()).filter((b) => b.pay_to_account_id === line.id).length).toBe(1);
    expect(await accountNamed(j, 'HELOC')).toMatchObject({ loc_payment_type: 'interest_only', cc_payment_account_id: rainy.id });
  });

  it('a new card keeps its "Pay from" choice for its payment bill, and an APR of 250 % is stored as typed', async () => {
    const { page } = j;
    await openView(page, 'Accounts');
    const form = await startNew(page, 'Travel Card', 'credit_card');
    await form.getByRole('radio', { name: /Fixed monthly payment/ }).click();
    await form.getByLabel('Current balance').fill('1000');
    await form.getByLabel('Interest rate / APR (%)').fill('250');
    await form.getByLabel('Pay from').selectOption({ label: 'Rainy Day Fund' });
    await form.getByRole('button', { name: 'Add card →' }).click();
    await form.waitFor({ state: 'detached' });
    const setup = panel(page, 'Set up payment bill');
    const rainy = await accountNamed(j, 'Rainy Day Fund');
    expect(await setup.getByLabel('Pay from').inputValue()).toBe(String(rainy.id));
    await setup.getByLabel('Monthly payment amount').fill('-50');
    expect(await setup.locator('.field-error').textContent()).toBe('Enter an amount above 0, without a minus sign');
    expect(await setup.getByRole('button', { name: 'Create payment bill' }).isDisabled()).toBe(true);
    await setup.getByLabel('Monthly payment amount').fill('');
    await setup.getByRole('button', { name: 'Create payment bill' }).click();
    await setup.waitFor({ state: 'detached' });
    const card = await accountNamed(j, 'Travel Card');
    expect(card).toMatchObject({ interest_rate: 2.5, cc_payment_account_id: rainy.id, cc_fixed_amount: 25 });
    expect((await j.api.bills()).find((b) => b.pay_to_account_id === card.id)).toMatchObject({ pay_from_account_id: rainy.id });
  });

  it('a balance update never stores an empty field; a fixed payment never takes a minus', async () => {
    const { page } = j;
    await openView(page, 'Accounts');
    const before = (await accountNamed(j, 'House')).current_balance;
    await row(page, 'House').getByRole('button', { name: 'Update balance' }).click();
    const form = panel(page, 'Update balance');
    for (const [typed, reason] of [['', 'Enter an amount'], ['-', 'Enter an amount such as 120 or 45.50']]) {
      await form.getByLabel('Current balance').fill(typed);
      expect(await form.locator('.field-error').textContent()).toBe(reason);
      expect(await form.getByRole('button', { name: 'Update balance' }).isDisabled()).toBe(true);
    }
    await form.getByRole('button', { name: 'Cancel' }).click();
    expect((await accountNamed(j, 'House')).current_balance).toBe(before);

    await row(page, 'Mastercard').getByRole('button', { name: 'Change mode' }).click();
    const mode = panel(page, 'Change payment mode');
    await mode.getByLabel('Payment mode').selectOption('fixed');
    await mode.getByRole('textbox', { name: 'Fixed monthly payment' }).fill('-250');
    expect(await mode.locator('.field-error').textContent()).toBe('Enter an amount above 0, without a minus sign');
    expect(await mode.getByRole('button', { name: 'Change mode' }).isDisabled()).toBe(true);
    await mode.getByRole('button', { name: 'Cancel' }).click();
  });
});

describe('accounts of a realistic household', () => {
  let shots: Session;
  const artifacts = path.join(buildDir(), 'e2e-artifacts');

  beforeAll(async () => {
    mkdirSync(artifacts, { recursive: true });
    shots = await startSession('accounts-shots', { today });
    await seedRealistic(shots.api, today);
  });

  afterAll(async () => {
    await shots?.close();
  });

  it.each(['spring', 'night'] as const)('in the %s theme', async (theme) => {
    const { page } = shots;
    await page.goto('http://127.0.0.1:8000/index.html');
    await page.evaluate((t) => localStorage.setItem('tillora_theme', t), theme);
    await openView(page, 'Accounts');
    // What the picture must show: the theme, its page colour, the twelve
    // accounts and their own balances.
    await expect.poll(() => page.locator('tbody tr').count()).toBe(12);
    await expectPicture(page, theme, shots.pageErrors);
    expect(await row(page, 'Everyday Checking').innerText()).toContain('$4,218.37');
    expect(await row(page, 'Retirement 401k').innerText()).toContain('$91,540.12');
    await page.evaluate(() => document.fonts.ready);
    writeFileSync(path.join(artifacts, `accounts-${theme}.png`), await page.screenshot({ fullPage: true }));
  });
});
