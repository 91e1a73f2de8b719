import { afterAll, describe, expect, it } from 'vitest';
import { routeText } from '../../oneTime/items';
import type { OneTimeExpense, OneTimeIncome } from '../../answers';
import { makeAccount, makeMilestone, makeSandbox } from '../../testing/rows';
import {
  emojiReason, emptyMilestoneForm, eventCount, formBlocked, itemFormReasons, milestoneUpdateBody, oneTimeUpdateBody,
  transferReasons, transferUpdateBody, groupByYear, milestoneBody, milestoneShowsOn, milestoneWhen, oneTimeBody,
  oneTimeFormFrom, pickEmoji, shortDateText, milestoneReasons, transferAccountChoices, transferBody,
} from './eventsRules';

describe('grouping by year', () => {
  const row = (id: number, planned_month: string | null, planned_date: string | null = null) => ({ id, planned_month, planned_date });

  it('lists years in ascending order, rows keeping their order inside a year', () => {
    const groups = groupByYear([row(1, '2031-02-01'), row(2, '2027-05-01'), row(3, '2031-01-01'), row(4, '2027-01-01')], 2026);
    expect(groups.map((g) => [g.year, g.rows.map((r) => r.id)])).toEqual([['2027', [2, 4]], ['2031', [1, 3]]]);
  });

  it('takes the year of the planned month, else of the planned date, else the current year', () => {
    const groups = groupByYear([row(1, null, '2029-06-15'), row(2, '', null), row(3, '2028-01-01', '2035-01-01')], 2026);
    expect(groups.map((g) => [g.year, g.rows.map((r) => r.id)])).toEqual([['2026', [2]], ['2028', [3]], ['2029', [1]]]);
  });

  it.each([[1, '1 event'], [2, '2 events'], [0, '0 events']])('counts %i as %s', (n, text) => {
    expect(eventCount(n)).toBe(text);
  });
});

// The milestone date must show its own day whatever the machine's zone. Node
// reads TZ again when it changes (in Vitest's default forks pool); each case
// first checks that the zone really took effect, so a run where it cannot
// switch fails instead of passing in one zone only.
describe.each([
  ['America/Los_Angeles', 420], // UTC−7 in June
  ['Pacific/Honolulu', 600], // UTC−10
  ['Asia/Tokyo', -540], // UTC+9
  ['Pacific/Kiritimati', -840], // UTC+14
])('milestone dates in %s', (zone, juneOffset) => {
  const saved = process.env.TZ;
  afterAll(() => {
    process.env.TZ = saved;
  });

  it.each([
    ['2031-06-05', 'Jun 5, 2031'],
    ['2031-01-01', 'Jan 1, 2031'],
    ['2030-12-31', 'Dec 31, 2030'],
    ['2031-03-09', 'Mar 9, 2031'], // a daylight-saving change in the US
    ['2028-02-29', 'Feb 29, 2028'],
    ['0050-06-05', 'Jun 5, 0050'], // once listed as 1950
    ['0999-12-31', 'Dec 31, 0999'],
  ])('%s shows as %s', (date, shown) => {
    process.env.TZ = zone;
    expect(new Date(2031, 5, 5, 12).getTimezoneOffset()).toBe(juneOffset);
    expect(shortDateText(date)).toBe(shown);
  });

  it('falls back to the planned month when the date is missing or not a date', () => {
    process.env.TZ = zone;
    expect(new Date(2031, 5, 5, 12).getTimezoneOffset()).toBe(juneOffset);
    for (const planned_date of [null, '', '17/05/2026', '2031-02-30']) {
      expect(milestoneWhen({ planned_date, planned_month: '2031-06-01' })).toBe('June 2031');
    }
  });
});

describe('transfers', () => {
  const accounts = [
    makeAccount({ id: 1, name: 'Checking' }),
    makeAccount({ id: 2, name: 'Home equity', type: 'line_of_credit' }),
    makeAccount({ id: 3, name: 'Visa', type: 'credit_card' }),
  ];

  it('offers every account but the one chosen on the other side, with its type', () => {
    expect(transferAccountChoices(accounts, '1')).toEqual([
      { value: 2, label: 'Home equity (line of credit)' },
      { value: 3, label: 'Visa (credit card)' },
    ]);
    expect(transferAccountChoices(accounts, '').map((o) => o.value)).toEqual([1, 2, 3]);
  });

  it('writes the route by account names, "—" for a missing one', () => {
    expect(routeText({ from_account_id: 1, to_account_id: 3 }, accounts)).toBe('Checking → Visa');
    expect(routeText({ from_account_id: null, to_account_id: 99 }, accounts)).toBe('— → —');
  });
});

describe('one-time income and expenses', () => {
  it('sends the account under the key of its kind, blanks as null', () => {
    const form = { label: 'Bonus', amount: '1200.50', planned_month: '2027-04', account_id: '', sandbox_session_id: '', notes: '' };
    expect(oneTimeBody('income', form)).toEqual({
      label: 'Bonus', amount: 1200.5, planned_month: '2027-04-01', notes: null, sandbox_session_id: null,
      deposit_account_id: null,
    });
    expect(oneTimeBody('expense', { ...form, account_id: '3', notes: 'deposit paid' })).toEqual({
      label: 'Bonus', amount: 1200.5, planned_month: '2027-04-01', notes: 'deposit paid', sandbox_session_id: null,
      pay_from_account_id: 3,
    });
  });

  it('sends no item or transfer without its month, which the back end requires', () => {
    const form = { label: 'Bonus', amount: '1', planned_month: '', account_id: '', sandbox_session_id: '', notes: '' };
    expect(itemFormReasons(form).planned_month).toBe('Choose a month');
    expect(() => oneTimeBody('income', form)).toThrow('Choose a month');
    expect(() => transferBody({ ...form, from_account_id: '1', to_account_id: '2' })).toThrow('Choose a month');
  });

  it('starts an edit form from the row with the month as YYYY-MM and ids as texts', () => {
    const expense: OneTimeExpense = {
      id: 4, label: 'Roof', amount: 9800, planned_month: '2027-10-01', pay_from_account_id: 2, sandbox_session_id: 5,
      notes: null, created_at: '2027-03-15', is_milestone: 0,
    };
    expect(oneTimeFormFrom('expense', expense)).toEqual({
      label: 'Roof', amount: '9800', planned_month: '2027-10', account_id: '2', sandbox_session_id: '5', notes: '',
    });
    const income: OneTimeIncome = { ...expense, deposit_account_id: null } as unknown as OneTimeIncome;
    expect(oneTimeFormFrom('income', income).account_id).toBe('');
  });
});

describe('what the one-time forms refuse and send on an edit', () => {
  const valid = { label: 'Bonus', amount: '1200', planned_month: '2027-04', account_id: '2', sandbox_session_id: '', notes: 'n' };

  it.each([
    ['a blank label', { label: '  ' }, 'label', 'Enter a label'],
    ['a minus alone', { amount: '-' }, 'amount', 'Enter an amount such as 120 or 45.50'],
    ['an empty amount', { amount: '' }, 'amount', 'Enter an amount'],
    ['a negative amount', { amount: '-500' }, 'amount', 'Enter an amount of 0 or more, without a minus sign'],
  ] as const)('%s', (_name, over, key, reason) => {
    const reasons = itemFormReasons({ ...valid, ...over });
    expect(reasons[key]).toBe(reason);
    expect(formBlocked(reasons)).toBe(true);
  });

  // No transfer is stored one-sided: the money always arrives somewhere.
  it.each([
    ['one account and itself', '1', '1', 'Choose two different accounts'],
    ['no account to go to', '1', '', 'Choose the account the money goes to'],
    ['neither account', '', '', 'Choose the account the money goes to'],
    ['from the default account', '', '3', null],
    ['two accounts', '1', '3', null],
  ] as const)('a transfer with %s', (_name, from, to, reason) => {
    const reasons = transferReasons({ ...valid, from_account_id: from, to_account_id: to });
    expect(reasons.accounts).toBe(reason);
    expect(formBlocked(reasons)).toBe(reason !== null);
  });

  it('an untouched edit sends nothing; emptied notes and accounts go as null', () => {
    expect(oneTimeUpdateBody('income', valid, valid)).toEqual({});
    expect(oneTimeUpdateBody('income', { ...valid, notes: '', account_id: '' }, valid)).toEqual({
      notes: null, deposit_account_id: null,
    });
    const transfer = { ...valid, from_account_id: '1', to_account_id: '3' };
    expect(transferUpdateBody(transfer, transfer)).toEqual({});
    expect(transferUpdateBody({ ...transfer, to_account_id: '', notes: '' }, transfer)).toEqual({ to_account_id: null, notes: null });
  });
});

describe('milestones', () => {
  it('an untouched edit sends nothing; an emptied emoji and notes go as null', () => {
    const form = { label: 'Move', date: '2031-01-02', emoji: '🏠', notes: 'Austin', sandbox_session_id: '' };
    expect(milestoneUpdateBody(form, form)).toEqual({ body: {} });
    expect(milestoneUpdateBody({ ...form, emoji: pickEmoji('🏠', '🏠'), notes: '' }, form)).toEqual({
      body: { emoji: null, notes: null },
    });
  });

  it.each([
    ['👨‍👩‍👧‍👦', null],
    ['🇫🇷🇩🇪🇯🇵', null],
    ['🎓'.repeat(10), null],
    ['🎓'.repeat(11), 'Use at most 10 characters'],
  ])('the emoji %s', (emoji, reason) => {
    expect(emojiReason(emoji)).toBe(reason);
  });


  // Each reason stands beside its own field, and names what is wrong with
  // what was typed.
  it.each([
    [{ label: '   ', date: '2030-06-15' }, { label: 'Label is required.' }],
    [{ label: 'Retire', date: '' }, { date: 'Date is required.' }],
    [{ label: '', date: '' }, { label: 'Label is required.', date: 'Date is required.' }],
    [{ label: '\u200B\u200B', date: '2030-06-15' }, { label: 'Label is required.' }],
    [{ label: 'x'.repeat(4001), date: '2030-06-15' }, { label: 'The label can be at most 4,000 characters long' }],
    [{ label: 'Ancient', date: '0050-06-05' }, { date: 'Enter a date with a four-digit year, from 1000 on' }],
    [{ label: 'Ancient', date: '0999-12-31' }, { date: 'Enter a date with a four-digit year, from 1000 on' }],
    [{ label: 'Far', date: '12345-06-05' }, { date: 'Enter a date with a four-digit year, from 1000 on' }],
    [{ label: 'Leap', date: '2027-02-29' }, { date: 'February 2027 has only 28 days' }],
    [{ label: 'April', date: '2027-04-31' }, { date: 'April 2027 has only 30 days' }],
    [{ label: 'Month', date: '2027-13-01' }, { date: 'Enter a month from 01 to 12' }],
    [{ label: 'Day', date: '2027-06-00' }, { date: 'Enter a day from 01 to 30' }],
    [{ label: 'Typed', date: '06/05/2031' }, { date: 'Enter the date as YYYY-MM-DD, such as 2031-06-05' }],
    [{ label: 'Big', date: '2030-06-15', emoji: '🎓'.repeat(11) }, { emoji: 'Use at most 10 characters' }],
    [{ label: 'Noted', date: '2030-06-15', notes: 'n'.repeat(4001) }, { notes: 'The notes can be at most 4,000 characters long' }],
  ])('refuses %j beside its fields', (over, reasons) => {
    const form = { ...emptyMilestoneForm, ...over };
    const all = { label: null, date: null, emoji: null, notes: null, ...reasons };
    expect(milestoneReasons(form)).toEqual(all);
    expect(milestoneBody(form)).toEqual({ reasons: all });
    expect(milestoneUpdateBody(form, { ...form, label: 'Before', date: '2030-01-01', emoji: '' })).toEqual({ reasons: all });
  });

  it('takes the days that exist: a leap day, the last of a month', () => {
    for (const date of ['2028-02-29', '2000-02-29', '2027-04-30', '2027-12-31']) {
      expect(milestoneReasons({ ...emptyMilestoneForm, label: 'Day', date }).date).toBeNull();
    }
    expect(milestoneReasons({ ...emptyMilestoneForm, label: 'Day', date: '1900-02-29' }).date).toBe('February 1900 has only 28 days');
  });

  it('sends the month of the date and the date itself, the label trimmed, blanks as null', () => {
    expect(milestoneBody({ ...emptyMilestoneForm, label: ' Retire ', date: '2030-06-15' })).toEqual({
      body: {
        label: 'Retire', planned_month: '2030-06-01', planned_date: '2030-06-15', emoji: null, notes: null,
        sandbox_session_id: null,
      },
    });
    expect(milestoneBody({ label: 'Move', date: '2031-01-02', emoji: '🏠', notes: 'Austin', sandbox_session_id: '3' })).toMatchObject({
      body: { emoji: '🏠', notes: 'Austin', sandbox_session_id: 3 },
    });
  });

  it('chooses a palette emoji, and clears it when it is chosen again', () => {
    expect(pickEmoji('', '🎓')).toBe('🎓');
    expect(pickEmoji('🏠', '🎓')).toBe('🎓');
    expect(pickEmoji('🎓', '🎓')).toBe('');
  });

  it('shows a live milestone on the Dashboard and a sandbox one under its sandbox, else Harvest', () => {
    const sandboxes = [makeSandbox({ id: 3, label: 'Move abroad' })];
    expect(milestoneShowsOn(makeMilestone({ id: 1 }), sandboxes)).toEqual({ text: 'Dashboard', variant: 'neutral' });
    expect(milestoneShowsOn(makeMilestone({ id: 1, sandbox_session_id: 3 }), sandboxes)).toEqual({ text: 'Move abroad', variant: 'warning' });
    expect(milestoneShowsOn(makeMilestone({ id: 1, sandbox_session_id: 4 }), sandboxes)).toEqual({ text: 'Harvest', variant: 'warning' });
  });
});
