import { describe, expect, it } from 'vitest';
import {
  emptyStatementForm, sameStatementForm, statementCarryOver, statementFormBody, statementFormFromWindow, statementReasons,
  type StatementForm,
} from './statementForm';

const march = { year: 2026, month: 3 };
const dec = { year: 2026, month: 12 };

describe('statement form', () => {
  it('reads a stored window, nulls as empty texts', () => {
    expect(statementFormFromWindow({ bill_id: 4, paid_this_month: true, m1_amount: 420, m2_amount: null }))
      .toEqual({ paid: true, m1: '420', m2: '' });
    expect(statementFormFromWindow({ bill_id: null, paid_this_month: false, m1_amount: null, m2_amount: 180.5 }))
      .toEqual({ paid: false, m1: '', m2: '180.5' });
    expect(statementFormFromWindow(null)).toEqual(emptyStatementForm);
  });

  it.each<[string, StatementForm, ReturnType<typeof statementFormBody>]>([
    ['empty', { paid: false, m1: '', m2: '' }, { paid_this_month: false, m1_amount: null, m2_amount: null }],
    ['amounts', { paid: false, m1: '1,200.50', m2: '300' }, { paid_this_month: false, m1_amount: 1200.5, m2_amount: 300 }],
    ['paid drops this month\'s amount', { paid: true, m1: '420', m2: '' }, { paid_this_month: true, m1_amount: null, m2_amount: null }],
    ['a text with no digit is blank', { paid: false, m1: ' $. ', m2: '-' }, { paid_this_month: false, m1_amount: null, m2_amount: null }],
    ['zero is an amount', { paid: false, m1: '0', m2: '' }, { paid_this_month: false, m1_amount: 0, m2_amount: null }],
  ])('body of the %s form', (_name, form, body) => {
    expect(statementFormBody(form)).toEqual(body);
  });

  it('compares forms by the body they send', () => {
    expect(sameStatementForm({ paid: false, m1: '420', m2: '' }, { paid: false, m1: '420.00', m2: ' ' })).toBe(true);
    expect(sameStatementForm({ paid: true, m1: '420', m2: '' }, { paid: true, m1: '', m2: '' })).toBe(true);
    expect(sameStatementForm({ paid: false, m1: '420', m2: '' }, { paid: false, m1: '', m2: '' })).toBe(false);
    expect(sameStatementForm({ paid: false, m1: '', m2: '' }, { paid: true, m1: '', m2: '' })).toBe(false);
  });
});

describe('statement amounts as typed', () => {
  it.each<[string, StatementForm, { m1: string | null; m2: string | null }]>([
    ['blank fields', { paid: false, m1: '', m2: '' }, { m1: null, m2: null }],
    ['a negative payment', { paid: false, m1: '-5', m2: '' }, { m1: 'Enter an amount of 0 or more, without a minus sign', m2: null }],
    ['a minus alone next month', { paid: false, m1: '', m2: '-' }, { m1: null, m2: 'Enter an amount such as 120 or 45.50' }],
    ['a paid month ignores its field', { paid: true, m1: '-5', m2: '40' }, { m1: null, m2: null }],
  ])('%s', (_name, form, reasons) => {
    expect(statementReasons(form)).toEqual(reasons);
  });
});

describe('statementCarryOver', () => {
  it.each([
    ['nothing entered', 1000, { paid: false, m1: '', m2: '' }, march, { kind: 'none' }],
    ['paid with next month 300: the rest falls due the month after next', 1000, { paid: true, m1: '', m2: '300' }, march,
      { kind: 'carries', month: { year: 2026, month: 5 }, amount: 700 }],
    ['this month only: the rest falls due next month', 1000, { paid: false, m1: '250', m2: '' }, march,
      { kind: 'carries', month: { year: 2026, month: 4 }, amount: 750 }],
    ['paid alone still counts as entered', 1000, { paid: true, m1: '999', m2: '' }, march,
      { kind: 'carries', month: { year: 2026, month: 4 }, amount: 1000 }],
    ['more than the balance', 1000, { paid: false, m1: '1200', m2: '' }, march, { kind: 'covered' }],
    ['exactly the balance', 1000, { paid: false, m1: '600', m2: '400' }, march, { kind: 'covered' }],
    ['exactly the balance in cents, whatever binary fractions remain', 1000.10, { paid: false, m1: '600.05', m2: '400.05' }, march,
      { kind: 'covered' }],
    ['a cent left carries', 1000.10, { paid: false, m1: '600.05', m2: '400.04' }, march,
      { kind: 'carries', month: { year: 2026, month: 5 }, amount: 1000.10 - 600.05 - 400.04 }],
    ['across the year end', 500, { paid: false, m1: '', m2: '100' }, dec,
      { kind: 'carries', month: { year: 2027, month: 2 }, amount: 400 }],
  ] as const)('%s', (_name, balance, form, today, expected) => {
    expect(statementCarryOver(balance, form, today)).toEqual(expected);
  });
});
