import { describe, expect, it } from 'vitest';
import type { SandboxBill, SandboxStream } from '../../answers';
import { billBody, billFormState, frequencyChoices, itemBlocked, itemReasons, streamBody, streamFormState } from './forms';

const stream: SandboxStream = {
  id: 4, label: 'Pension', amount: 1800, frequency: 'monthly', start_month: '2032-01-01', end_month: '2040-01-01',
  deposit_account_id: 2, sandbox_session_id: 1, escalation_rate: 0.01834,
};
const bill: SandboxBill = {
  id: 9, label: 'Medicare', default_amount: 174.7, frequency: 'monthly', start_month: '2032-01-01', end_month: '2039-01-01',
  pay_from_account_id: 2, category: 'Health', sandbox_session_id: 1,
};

describe('the sandbox item forms', () => {
  it('an expense offers only what a bill can be; income offers weekly and twice a month too', () => {
    expect(frequencyChoices('bill', 'monthly').map((o) => o.value)).toEqual(['monthly', 'annual']);
    expect(frequencyChoices('stream', 'monthly').map((o) => o.value)).toEqual(['monthly', 'annual', 'weekly', 'biweekly']);
    expect(frequencyChoices('bill', 'quarterly').map((o) => o.value)).toEqual(['monthly', 'annual', 'quarterly']);
  });

  it('an untouched item sends back what is stored, the COLA rate exactly', () => {
    expect(streamBody(streamFormState(stream))).toEqual({
      label: 'Pension', amount: 1800, frequency: 'monthly', start_month: '2032-01-01', end_month: '2040-01-01',
      deposit_account_id: 2, escalation_rate: 0.01834,
    });
  });

  it('every emptied optional field is sent as null', () => {
    const cleared = { ...billFormState(bill), end: '', account: '', extra: '' };
    expect(billBody(cleared)).toMatchObject({ end_month: null, pay_from_account_id: null, category: null });
    const noCola = { ...streamFormState(stream), end: '', account: '', extra: '' };
    expect(streamBody(noCola)).toMatchObject({ end_month: null, deposit_account_id: null, escalation_rate: null });
  });

  it('sends no item without its start month, which the back end requires', () => {
    expect(() => streamBody({ ...streamFormState(stream), start: '' })).toThrow('Choose a start month');
    expect(() => billBody({ ...billFormState(bill), start: '' })).toThrow('Choose a start month');
  });

  it.each([
    ['a blank label', { label: ' ' }, 'label', 'Enter a label'],
    ['a minus alone', { amount: '-' }, 'amount', 'Enter an amount such as 120 or 45.50'],
    ['an end before the start', { end: '2031-06' }, 'end', 'The end month is before the start month'],
    ['a negative COLA', { extra: '-1' }, 'extra', 'Enter a rate of 0 or more, without a minus sign'],
  ] as const)('refuses %s', (_name, over, key, reason) => {
    const reasons = itemReasons({ ...streamFormState(stream), ...over }, 'stream');
    expect(reasons[key]).toBe(reason);
    expect(itemBlocked(reasons)).toBe(true);
  });

  it('refuses an expense category longer than is stored, beside its field', () => {
    const reasons = itemReasons({ ...billFormState(bill), extra: 'c'.repeat(4001) }, 'bill');
    expect(reasons.extra).toBe('The category can be at most 4,000 characters long');
    expect(itemBlocked(reasons)).toBe(true);
    expect(itemReasons({ ...billFormState(bill), extra: 'c'.repeat(4000) }, 'bill').extra).toBeNull();
  });
});
