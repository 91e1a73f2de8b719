// The Events view in headless Chromium against tillora-server on a realistic
// household (today 2027-03-15): one-time income and expenses grouped by year,
// transfers, milestones, their forms and deletes, and what reached the
// database.
import type { Page, Request } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Milestone, OneTimeExpense, OneTimeIncome, OneTimeTransfer } from '../src/answers';
import type { RealisticData } from './backend';
import { ViewSession } from './viewSession';

const today = '2027-03-15';

describe('the Events view', () => {
  let s: ViewSession;
  let page: Page;
  let data: RealisticData;

  beforeAll(async () => {
    ({ session: s, data } = await ViewSession.realistic(today, 'Events'));
    page = s.page;
  });

  afterAll(async () => {
    await s?.close();
  });

  const section = (title: string) =>
    page.locator('main section.view-section').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
  const row = (scope: ReturnType<typeof section>, label: string) =>
    scope.locator('tbody tr').filter({ has: page.getByRole('cell', { name: label, exact: true }) });
  const yearHeads = (scope: ReturnType<typeof section>) => scope.locator('.year-group-head').allInnerTexts();
  const income = () => s.api.get<OneTimeIncome[]>('/one_time_income');
  const expenses = () => s.api.get<OneTimeExpense[]>('/one_time_expenses');
  const transfers = () => s.api.get<OneTimeTransfer[]>('/one_time_transfers');
  const milestones = () => s.api.get<Milestone[]>('/milestones');

  it('shows the four sections with the seeded items', async () => {
    const incomeEvents = section('Income events');
    await row(incomeEvents, 'Tax Refund').waitFor();
    expect(await yearHeads(incomeEvents)).toEqual(['▼\n2027\n1 event', '▼\n2028\n1 event']);
    expect(await row(incomeEvents, 'Car Sale').locator('td').allInnerTexts()).toEqual([
      'Car Sale', '$6,500.00', 'May 2028', '', 'Edit\nDelete',
    ]);
    expect(await yearHeads(section('Planned expenses'))).toEqual(['▼\n2027\n2 events']);
    const transfer = row(section('Transfers'), 'Top up savings');
    expect(await transfer.locator('td').nth(3).textContent()).toBe('Everyday Checking → Emergency Savings');
    expect(await section('Transfers').locator('thead th').allTextContents()).toEqual(['Label', 'Amount', 'Month', 'Route', '', '']);
    const retire = await row(section('Milestones'), 'Retire').locator('td').allInnerTexts();
    expect(retire.slice(0, 4)).toEqual(['🌴', 'Retire', 'March 2052', 'Dashboard']);
    expect(await section('Milestones').locator('thead th').allTextContents()).toEqual(['', 'Label', 'Month', 'Shows on', '']);
    expect(s.pageErrors).toEqual([]);
  });

  it('adds an income event in a later year, listed under its year after the earlier ones', async () => {
    const before = s.projectionRequests;
    await page.getByRole('button', { name: '+ Add income event' }).click();
    const form = s.panel('New income event');
    await form.getByPlaceholder('Sale of second car').fill('Inheritance');
    await form.getByLabel('Amount').fill('25000');
    expect(await form.getByLabel('Planned month').textContent()).toBe('Mar 2027');
    await s.pickMonth(form, 'Planned month', 2031, 'Sep');
    await form.getByLabel('Deposit into').selectOption({ label: 'Brokerage' });
    await form.getByRole('button', { name: 'Advanced options ▸' }).click();
    await form.getByLabel('Notes').fill('from the estate');
    await form.getByRole('button', { name: 'Save income' }).click();
    await s.toast('Income event added');
    const incomeEvents = section('Income events');
    await row(incomeEvents, 'Inheritance').waitFor();
    expect(await yearHeads(incomeEvents)).toEqual(['▼\n2027\n1 event', '▼\n2028\n1 event', '▼\n2031\n1 event']);
    expect((await income()).find((i) => i.label === 'Inheritance')).toMatchObject({
      amount: 25000, planned_month: '2031-09-01', deposit_account_id: data.accounts['Brokerage'].id,
      notes: 'from the estate', sandbox_session_id: null,
    });
    await expect.poll(() => s.projectionRequests).toBeGreaterThan(before);
  });

  it('collapses and expands years one by one and all at once', async () => {
    const incomeEvents = section('Income events');
    await incomeEvents.getByRole('button', { name: /2027/ }).click();
    expect(await row(incomeEvents, 'Tax Refund').count()).toBe(0);
    expect((await yearHeads(incomeEvents))[0]).toBe('▶\n2027\n1 event');
    await incomeEvents.getByRole('button', { name: 'Collapse all' }).click();
    expect(await incomeEvents.locator('tbody tr').count()).toBe(0);
    await incomeEvents.getByRole('button', { name: 'Expand all' }).click();
    expect(await incomeEvents.locator('tbody tr').count()).toBe(3);
    expect(await incomeEvents.getByRole('button', { name: 'Collapse all' }).count()).toBe(1);
    // The planned expenses keep their own state.
    expect(await section('Planned expenses').locator('tbody tr').count()).toBe(2);
  });

  it('edits an income event from its row', async () => {
    await row(section('Income events'), 'Tax Refund').getByRole('button', { name: 'Edit' }).click();
    const form = s.panel('Edit income event');
    expect(await form.getByLabel('Planned month').textContent()).toBe('Apr 2027');
    expect(await form.getByLabel('Deposit into').inputValue()).toBe(String(data.accounts['Everyday Checking'].id));
    await form.getByLabel('Amount').fill('2100');
    await form.getByRole('button', { name: 'Save income' }).click();
    await s.toast('Income event updated');
    expect((await income()).find((i) => i.label === 'Tax Refund')).toMatchObject({ amount: 2100, planned_month: '2027-04-01' });
    expect(await row(section('Income events'), 'Tax Refund').locator('td').nth(1).textContent()).toBe('$2,100.00');
  });

  it('adds a planned expense paid from an account', async () => {
    await page.getByRole('button', { name: '+ Add expense' }).click();
    const form = s.panel('New planned expense');
    await form.getByPlaceholder('Europe trip 2030').fill('Europe trip');
    await form.getByLabel('Amount').fill('7800.50');
    await s.pickMonth(form, 'Planned month', 2030, 'Jul');
    await form.getByLabel('Pay from').selectOption({ label: 'Vacation Savings' });
    await form.getByRole('button', { name: 'Save expense' }).click();
    await s.toast('Expense added');
    const expensesSection = section('Planned expenses');
    await row(expensesSection, 'Europe trip').waitFor();
    expect(await yearHeads(expensesSection)).toEqual(['▼\n2027\n2 events', '▼\n2030\n1 event']);
    expect((await expenses()).find((e) => e.label === 'Europe trip')).toMatchObject({
      amount: 7800.5, planned_month: '2030-07-01', pay_from_account_id: data.accounts['Vacation Savings'].id, notes: null,
    });
  });

  it('adds a transfer whose two sides exclude each other', async () => {
    await page.getByRole('button', { name: '+ Add transfer' }).click();
    const form = s.panel('New transfer');
    await form.getByPlaceholder('Pay down the store card from savings').fill('Pay down Visa from savings');
    await form.getByLabel('Amount').fill('1240.18');
    const from = form.getByLabel('From account');
    const to = form.getByLabel('To account');
    await from.selectOption({ label: 'Emergency Savings (savings)' });
    await s.shot('events-transfer-form');
    const toChoices = await to.locator('option').allTextContents();
    expect(toChoices[0]).toBe('Select account…');
    expect(toChoices).not.toContain('Emergency Savings (savings)');
    expect(toChoices).toContain('Home Equity Line (line of credit)');
    expect(toChoices).toHaveLength(Object.keys(data.accounts).length);
    await to.selectOption({ label: 'Visa Rewards (credit card)' });
    expect(await from.locator('option').allTextContents()).not.toContain('Visa Rewards (credit card)');
    await form.getByRole('button', { name: 'Save transfer' }).click();
    await s.toast('Transfer added');
    const added = row(section('Transfers'), 'Pay down Visa from savings');
    expect(await added.locator('td').nth(3).textContent()).toBe('Emergency Savings → Visa Rewards');
    expect((await transfers()).find((t) => t.label === 'Pay down Visa from savings')).toMatchObject({
      amount: 1240.18, planned_month: '2027-03-01', from_account_id: data.accounts['Emergency Savings'].id,
      to_account_id: data.accounts['Visa Rewards'].id,
    });
  });

  it('adds a milestone after its checks, without projecting again', async () => {
    const before = s.projectionRequests;
    await page.getByRole('button', { name: '+ Add milestone' }).click();
    const form = s.panel('New milestone');
    const save = form.getByRole('button', { name: 'Save milestone' });
    const reasons = () => form.locator('.field-error').allTextContents();
    await form.getByPlaceholder('Retire, Graduate, Move to Austin…').fill('   ');
    await save.click();
    expect(await reasons()).toEqual(['Label is required.', 'Date is required.']);
    // Zero-width spaces show nothing: no label either.
    await form.getByPlaceholder('Retire, Graduate, Move to Austin…').fill('\u200B\u200B');
    await save.click();
    expect(await reasons()).toEqual(['Label is required.', 'Date is required.']);
    await form.getByPlaceholder('Retire, Graduate, Move to Austin…').fill('Move to Austin');
    await save.click();
    expect(await reasons()).toEqual(['Date is required.']);
    // A year below 1000 is refused (it was once listed as 1950).
    await form.getByLabel('Date').fill('0050-06-05');
    await save.click();
    expect(await reasons()).toEqual(['Enter a date with a four-digit year, from 1000 on']);
    expect((await milestones()).some((m) => m.label === 'Move to Austin')).toBe(false);
    await form.getByLabel('Date').fill('2030-06-15');
    // A second click on the chosen emoji clears it; a typed one takes its place.
    const house = form.getByRole('button', { name: '🏠' });
    await house.click();
    expect(await house.getAttribute('aria-pressed')).toBe('true');
    expect(await form.getByPlaceholder('Or type any emoji…').inputValue()).toBe('🏠');
    await s.shot('events-milestone-form');
    await house.click();
    expect(await form.getByPlaceholder('Or type any emoji…').inputValue()).toBe('');
    await save.click();
    await s.toast('Milestone added');
    const added = row(section('Milestones'), 'Move to Austin');
    expect((await added.locator('td').allInnerTexts()).slice(0, 4)).toEqual(['🚩', 'Move to Austin', 'Jun 15, 2030', 'Dashboard']);
    expect((await milestones()).find((m) => m.label === 'Move to Austin')).toMatchObject({
      planned_month: '2030-06-01', planned_date: '2030-06-15', emoji: null, notes: null, sandbox_session_id: null,
    });

    // A one-time change after it projects once: the milestone asked for none.
    await row(section('Planned expenses'), 'Europe trip').getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Confirm' }).click();
    await expect.poll(() => s.projectionRequests).toBeGreaterThan(before);
    expect(s.projectionRequests).toBe(before + 1);
  });

  it('edits a milestone from its date and emoji', async () => {
    await row(section('Milestones'), 'Move to Austin').getByRole('button', { name: 'Edit' }).click();
    const form = s.panel('Edit milestone');
    expect(await form.getByLabel('Date').inputValue()).toBe('2030-06-15');
    await form.getByRole('button', { name: '🎓' }).click();
    await form.getByLabel('Date').fill('2031-01-02');
    await form.getByRole('button', { name: 'Save milestone' }).click();
    await s.toast('Milestone updated');
    const edited = row(section('Milestones'), 'Move to Austin');
    expect((await edited.locator('td').allInnerTexts()).slice(0, 3)).toEqual(['🎓', 'Move to Austin', 'Jan 2, 2031']);
    expect((await milestones()).find((m) => m.label === 'Move to Austin')).toMatchObject({
      planned_month: '2031-01-01', planned_date: '2031-01-02', emoji: '🎓',
    });
  });

  // One table for the four kinds: an edit saved untouched changes nothing
  // stored, and every optional field emptied in the form is stored empty.
  type Locator = ReturnType<typeof s.panel>;
  const advanced = async (form: Locator) => {
    const closed = form.getByRole('button', { name: 'Advanced options ▸' });
    if ((await closed.count()) > 0) await closed.click();
  };
  const clearNotes = async (form: Locator) => {
    await advanced(form);
    await form.getByLabel('Notes').fill('');
  };
  const families: {
    kind: string; section: string; label: string; title: string; save: string; toast: string; path: string;
    seed: Record<string, unknown>; clears: [string, (form: Locator) => Promise<unknown>][];
  }[] = [
    {
      kind: 'an income event', section: 'Income events', label: 'Car Sale', title: 'Edit income event', save: 'Save income',
      toast: 'Income event updated', path: '/one_time_income', seed: { notes: 'Old sedan' },
      clears: [['deposit_account_id', (f) => f.getByLabel('Deposit into').selectOption('')], ['notes', clearNotes]],
    },
    {
      kind: 'a planned expense', section: 'Planned expenses', label: 'New Roof', title: 'Edit planned expense', save: 'Save expense',
      toast: 'Expense updated', path: '/one_time_expenses', seed: { notes: 'Three quotes' },
      clears: [['pay_from_account_id', (f) => f.getByLabel('Pay from').selectOption('')], ['notes', clearNotes]],
    },
    {
      kind: 'a transfer', section: 'Transfers', label: 'Top up savings', title: 'Edit transfer', save: 'Save transfer',
      toast: 'Transfer updated', path: '/one_time_transfers', seed: { notes: 'Bonus month' },
      clears: [
        // "To" is never emptied: see the one-sided transfer below.
        ['from_account_id', (f) => f.getByLabel('From account').selectOption('')],
        ['notes', clearNotes],
      ],
    },
    {
      kind: 'a milestone', section: 'Milestones', label: 'Move to Austin', title: 'Edit milestone', save: 'Save milestone',
      toast: 'Milestone updated', path: '/milestones', seed: { notes: 'Lease ends' },
      clears: [
        // The chosen palette emoji clicked again clears it.
        ['emoji', (f) => f.getByRole('button', { name: '🎓' }).click()],
        ['notes', clearNotes],
      ],
    },
  ];
  const stored = async (path: string, label: string) => {
    const rows = await s.api.get<{ id: number; label: string; updated_at?: string }[]>(path);
    const { updated_at: _u, ...row } = rows.find((r) => r.label === label)!;
    return row;
  };
  const edit = async (f: (typeof families)[number]) => {
    await row(section(f.section), f.label).getByRole('button', { name: 'Edit' }).click();
    return s.panel(f.title);
  };

  it.each(families)('$kind untouched offers no save and changes nothing stored', async (f) => {
    const { id } = await stored(f.path, f.label);
    await s.api.patch(`${f.path}/${id}`, f.seed);
    await s.open('Events');
    const before = await stored(f.path, f.label);
    const form = await edit(f);
    expect(await form.getByRole('button', { name: f.save }).isDisabled()).toBe(true);
    expect(await form.locator('.panel-unchanged').textContent()).toBe('Nothing has changed yet, so there is nothing to save.');
    await form.getByRole('button', { name: 'Cancel' }).click();
    await form.waitFor({ state: 'detached' });
    expect(await stored(f.path, f.label)).toEqual(before);
  });

  it.each(families)('$kind with every optional field emptied is stored empty', async (f) => {
    const form = await edit(f);
    for (const [, clear] of f.clears) await clear(form);
    await form.getByRole('button', { name: f.save }).click();
    await s.toast(f.toast);
    await expect.poll(async () => {
      const after: Record<string, unknown> = await stored(f.path, f.label);
      return Object.fromEntries(f.clears.map(([key]) => [key, after[key]]));
    }).toEqual(Object.fromEntries(f.clears.map(([key]) => [key, null])));
  });

  it('refuses a blank label and a minus alone where they are typed; "-" alone never enables Save', async () => {
    await page.getByRole('button', { name: '+ Add income event' }).click();
    const form = s.panel('New income event');
    const save = form.getByRole('button', { name: 'Save income' });
    await form.getByPlaceholder('Sale of second car').fill('Gift');
    await form.getByLabel('Amount').fill('-');
    expect(await form.locator('.field-error').allTextContents()).toEqual(['Enter an amount such as 120 or 45.50']);
    expect(await save.isDisabled()).toBe(true);
    await form.getByLabel('Amount').fill('-500');
    expect(await form.locator('.field-error').allTextContents()).toEqual(['Enter an amount of 0 or more, without a minus sign']);
    await form.getByLabel('Amount').fill('500');
    await form.getByPlaceholder('Sale of second car').fill(' ');
    expect(await form.locator('.field-error').allTextContents()).toEqual(['Enter a label']);
    expect(await save.isDisabled()).toBe(true);
    // A label longer than the commands store: its reason beside the label.
    await form.getByPlaceholder('Sale of second car').fill('x'.repeat(4001));
    expect(await form.locator('.field', { has: page.getByPlaceholder('Sale of second car') }).locator('.field-error').textContent())
      .toBe('The label can be at most 4,000 characters long');
    expect(await save.isDisabled()).toBe(true);
    await form.getByRole('button', { name: 'Cancel' }).click();
    expect((await income()).some((i) => i.label.trim() === '' || i.label === 'Gift')).toBe(false);
  });

  it('keeps a family emoji and three flags whole', async () => {
    await row(section('Milestones'), 'Move to Austin').getByRole('button', { name: 'Edit' }).click();
    const form = s.panel('Edit milestone');
    const emoji = form.getByPlaceholder('Or type any emoji…');
    for (const typed of ['👨‍👩‍👧‍👦', '🇫🇷🇩🇪🇯🇵']) {
      await emoji.fill(typed);
      await form.getByRole('button', { name: 'Save milestone' }).click();
      await form.waitFor({ state: 'detached' });
      await expect.poll(async () => (await milestones()).find((m) => m.label === 'Move to Austin')!.emoji).toBe(typed);
      await expect.poll(async () => (await row(section('Milestones'), 'Move to Austin').locator('td').allInnerTexts())[0]).toBe(typed);
      await row(section('Milestones'), 'Move to Austin').getByRole('button', { name: 'Edit' }).click();
    }
    // Eleven seen characters stay as typed, refused with the reason.
    await emoji.fill('🎓'.repeat(11));
    expect(await emoji.inputValue()).toBe('🎓'.repeat(11));
    expect(await form.locator('.field-error').textContent()).toBe('Use at most 10 characters');
    await form.getByRole('button', { name: 'Cancel' }).click();
  });

  // A day that is not on the calendar is refused beside the field, with
  // what is wrong with it; Save stores nothing and no notification says
  // otherwise.
  it.each([
    ['2027-02-29', 'February 2027 has only 28 days'],
    ['2027-04-31', 'April 2027 has only 30 days'],
  ])('refuses the milestone date %s beside its field', async (date, reason) => {
    await page.getByRole('button', { name: '+ Add milestone' }).click();
    const form = s.panel('New milestone');
    await form.getByPlaceholder('Retire, Graduate, Move to Austin…').fill('Not a day');
    const field = form.getByLabel('Date');
    await field.fill(date);
    const beside = form.locator('.field', { has: page.getByLabel('Date') }).locator('.field-error');
    expect(await beside.textContent()).toBe(reason);
    let posted = false;
    const watch = (r: Request) => {
      if (r.method() === 'POST' && new URL(r.url()).pathname === '/milestones') posted = true;
    };
    page.on('request', watch);
    await form.getByRole('button', { name: 'Save milestone' }).click();
    // What was typed stays, with its reason; the form stays open.
    expect(await field.inputValue()).toBe(date);
    expect(await beside.textContent()).toBe(reason);
    expect(await form.getByRole('alert').count()).toBe(0);
    expect(await page.getByRole('status').filter({ hasText: 'Milestone added' }).count()).toBe(0);
    // An answer that must come after any save the click could have sent.
    expect((await milestones()).some((m) => m.label === 'Not a day')).toBe(false);
    page.off('request', watch);
    expect(posted).toBe(false);
    await form.getByRole('button', { name: 'Cancel' }).click();
  });

  it('refuses to empty the "To" account of a transfer, and stores nothing one-sided', async () => {
    const before = (await transfers()).find((t) => t.label === 'Top up savings')!;
    await row(section('Transfers'), 'Top up savings').getByRole('button', { name: 'Edit' }).click();
    const form = s.panel('Edit transfer');
    const to = form.getByLabel('To account');
    await to.selectOption('');
    expect(await form.locator('.field', { has: page.getByLabel('To account') }).locator('.field-error').textContent())
      .toBe('Choose the account the money goes to');
    const save = form.getByRole('button', { name: 'Save transfer' });
    expect(await save.isDisabled()).toBe(true);
    // Enter in a field submits nothing either.
    await form.getByLabel('Label').press('Enter');
    await to.selectOption({ label: 'Vacation Savings (savings)' });
    expect(await form.locator('.field', { has: page.getByLabel('To account') }).locator('.field-error').count()).toBe(0);
    await save.click();
    await s.toast('Transfer updated');
    const after = (await transfers()).find((t) => t.id === before.id)!;
    expect([after.from_account_id, after.to_account_id]).toEqual([before.from_account_id, data.accounts['Vacation Savings'].id]);
  });

  it('a new transfer cannot be saved until it names where the money goes', async () => {
    await page.getByRole('button', { name: '+ Add transfer' }).click();
    const form = s.panel('New transfer');
    await form.getByPlaceholder('Pay down the store card from savings').fill('Sweep');
    await form.getByLabel('Amount').fill('100');
    await form.getByLabel('From account').selectOption({ label: 'Emergency Savings (savings)' });
    expect(await form.getByRole('button', { name: 'Save transfer' }).isDisabled()).toBe(true);
    await form.getByRole('button', { name: 'Cancel' }).click();
    expect((await transfers()).some((t) => t.label === 'Sweep')).toBe(false);
  });

  it('deletes after asking, from each list', async () => {
    const incomeEvents = section('Income events');
    await row(incomeEvents, 'Car Sale').getByRole('button', { name: 'Delete' }).click();
    const ask = page.getByRole('alertdialog');
    expect(await ask.locator('.dialog-message').textContent()).toBe('Delete "Car Sale"?');
    await ask.getByRole('button', { name: 'Confirm' }).click();
    await s.toast('Deleted');
    await expect.poll(() => row(incomeEvents, 'Car Sale').count()).toBe(0);
    expect(await yearHeads(incomeEvents)).toEqual(['▼\n2027\n1 event', '▼\n2031\n1 event']);
    expect((await income()).map((i) => i.label)).not.toContain('Car Sale');

    await row(section('Transfers'), 'Top up savings').getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Confirm' }).click();
    await expect.poll(async () => (await transfers()).map((t) => t.label)).toEqual(['Pay down Visa from savings']);

    await row(section('Milestones'), 'Car paid off').getByRole('button', { name: 'Delete' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Confirm' }).click();
    await expect.poll(() => row(section('Milestones'), 'Car paid off').count()).toBe(0);
    expect((await milestones()).map((m) => m.label)).not.toContain('Car paid off');
    expect(s.pageErrors).toEqual([]);
  });

  it('screenshots in both themes', async () => {
    await page.evaluate(() => localStorage.setItem('help_visible_events', 'true'));
    // The four sections, each with what the back end holds for it, under the help.
    await s.screenshots('events', 'Events', async (p) => {
      await row(section('Milestones'), 'Retire').waitFor();
      expect(await p.locator('.help-panel .help-label').textContent()).toBe('How this works');
      const counts = [
        (await income()).length,
        (await expenses()).length,
        (await transfers()).length,
        (await milestones()).length,
      ];
      expect(counts.every((n) => n > 0)).toBe(true);
      const shown = await Promise.all(
        ['Income events', 'Planned expenses', 'Transfers', 'Milestones'].map((title) => section(title).locator('tbody tr:not(.year-group-head)').count()),
      );
      expect(shown).toEqual(counts);
    });
  });
});
