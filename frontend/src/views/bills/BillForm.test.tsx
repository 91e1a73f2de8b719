// @vitest-environment jsdom
// The bill form says saved only for a change a person can see: a card that
// works out its own payment offers no amount to type, and an edit that
// changes nothing cannot be saved.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { makeAccount, makeBill } from '../../testing/rows';
import { BillForm } from './BillForm';

afterEach(cleanup);

const checking = makeAccount({ id: 1, name: 'Checking' });
const card = (over: Parameters<typeof makeAccount>[0]) => makeAccount({ name: 'Thistle Card', type: 'credit_card', ...over });
const accounts = [
  checking,
  card({ id: 2, cc_payment_type: 'minimum' }),
  card({ id: 3, name: 'Fixed Card', cc_payment_type: 'fixed', cc_fixed_amount: 75 }),
  card({ id: 4, name: 'Full Card', cc_payment_type: 'full' }),
];
const paymentBill = (to: number, amount = 0) =>
  makeBill({ id: 9, label: 'Card payment', default_amount: amount, pay_to_account_id: to, is_payment_bill: true });
const openEdit = (bill: ReturnType<typeof makeBill>) => {
  const onSave = vi.fn(async () => undefined);
  render(<BillForm bill={bill} accounts={accounts} defaultAccountId={1} fallback={1} onCancel={() => undefined} onSave={onSave} />);
  return onSave;
};
const amountBox = () => screen.queryByRole('textbox', { name: /^Amount/ });
const note = () => document.querySelector('.bill-form-note');
const saveButton = () => screen.getByRole('button', { name: 'Save bill' }) as HTMLButtonElement;

describe('a payment bill whose card works out its payment', () => {
  it.each([
    ['at its minimum', 2, 'Thistle Card'],
    ['in full', 4, 'Full Card'],
  ])('paid %s: the amount follows the card, with where to change it, and no field', (_, to, name) => {
    openEdit(paymentBill(to));
    expect(amountBox()).toBeNull();
    expect(screen.getByText(`Follows ${name}: worked out each month from its balance`)).toBeTruthy();
    expect(screen.getByText(`Change how ${name} is paid on Accounts`)).toBeTruthy();
    expect(note()).toBeNull();
  });
});

describe('the amount field and the account hint', () => {
  it.each([
    ["a fixed card's payment bill: its fixed payment, no account hint", paymentBill(3, 75), true, false],
    ['a bill of its own: the account hint', makeBill({ id: 5, label: 'Rent', default_amount: 1200 }), true, true],
    ['a bill that pays a card but is not its payment bill: the account hint', makeBill({ id: 6, pay_to_account_id: 2 }), true, true],
  ])('%s', (_, bill, field, hint) => {
    openEdit(bill);
    expect(amountBox() !== null).toBe(field);
    expect(note() !== null).toBe(hint);
  });
});

describe('saving an edit', () => {
  it('saves nothing, and says nothing, until something changed', () => {
    const onSave = openEdit(makeBill({ id: 5, label: 'Rent', default_amount: 1200 }));
    expect(saveButton().disabled).toBe(true);
    fireEvent.submit(saveButton().closest('form') as HTMLFormElement);
    expect(onSave).not.toHaveBeenCalled();

    const label = screen.getByRole('textbox', { name: /^Label/ });
    fireEvent.change(label, { target: { value: 'Rent and fees' } });
    expect(saveButton().disabled).toBe(false);
    fireEvent.change(label, { target: { value: 'Rent' } });
    expect(saveButton().disabled).toBe(true);

    fireEvent.change(label, { target: { value: 'Rent and fees' } });
    fireEvent.submit(saveButton().closest('form') as HTMLFormElement);
    expect(onSave).toHaveBeenCalledWith({ label: 'Rent and fees' });
  });
});
