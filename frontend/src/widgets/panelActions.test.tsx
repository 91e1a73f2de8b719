// @vitest-environment jsdom
// Every editor of a stored record, in its side panel: its storing action
// cannot be pressed while nothing differs from what is stored (untouched, or
// changed and changed back), and a press then stores nothing; a change
// lets it go.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { Api } from '../api';
import { AppProvider, type StoreApi } from '../store/AppProvider';
import { makeChecklistBill, makeOneTimeExpense, makeTransfer } from '../testing/checklist';
import { makeAccount, makeBill, makeProjection, makeScenario, makeSettings, makeStream } from '../testing/rows';
import { AccountForm } from '../views/accounts/AccountForm';
import { PaymentModeForm } from '../views/accounts/PaymentModeForm';
import { BillForm } from '../views/bills/BillForm';
import { BillEditForm } from '../views/cashflow/editors/BillEditForm';
import { OneTimeEditForm } from '../views/cashflow/editors/OneTimeForms';
import { TransferEditForm } from '../views/cashflow/editors/TransferForms';
import { OneTimeEventForm } from '../views/events/OneTimeEventForm';
import { TransferForm } from '../views/events/TransferForm';
import { IncomeStreamForm } from '../views/income/IncomeStreamForm';
import { SlidePanel } from './overlays';

vi.mock('../api', async (importOriginal) => {
  const real = await importOriginal<typeof import('../api')>();
  return {
    ...real,
    Api: {
      ...real.Api,
      updateBill: vi.fn(async () => ({})),
      setMonthOverride: vi.fn(async () => ({})),
      createScheduleEntry: vi.fn(async () => ({})),
      updateOneTimeExpense: vi.fn(async () => ({})),
      updateOneTimeTransfer: vi.fn(async () => ({})),
      getAllBillSchedules: vi.fn(async () => []),
      getStrategyConfig: vi.fn(async () => null),
    },
  };
});

const checking = makeAccount({ id: 1, name: 'Checking', type: 'checking', current_balance: 1000 });
const savings = makeAccount({ id: 2, name: 'Savings', type: 'savings', current_balance: 5000 });
const wren = makeAccount({ id: 3, name: 'Wren Card', type: 'credit_card', cc_payment_type: 'fixed', cc_fixed_amount: 300, current_balance: 900 });
const accounts = [checking, savings, wren];
const rent = makeBill({ id: 10, label: 'Rent', default_amount: 1500, pay_from_account_id: 1, start_month: '2027-01-01' });
const salary = makeStream({ id: 20, label: 'Salary', amount: 3000, start_month: '2027-01-01' });
const expense = {
  id: 30, label: 'Dentist', amount: 120, planned_month: '2027-05-01', pay_from_account_id: 1, sandbox_session_id: null,
  notes: null, created_at: '2027-01-01', is_milestone: 0 as const,
};
const transfer = {
  id: 40, label: 'To savings', amount: 200, planned_month: '2027-05-01', from_account_id: 1, to_account_id: 2,
  sandbox_session_id: null, notes: null, created_at: '2027-01-01',
};

const store: StoreApi = {
  getSettings: async () => makeSettings({}),
  listAccounts: async () => accounts,
  listScenarios: async () => [makeScenario({ id: 1, is_baseline: 1 })],
  listBills: async () => [rent],
  runProjection: async () => makeProjection({}),
};

let saved: Mock<() => Promise<void>>;
beforeEach(() => {
  saved = vi.fn(async () => undefined);
  vi.mocked(Api.updateBill).mockClear();
  vi.mocked(Api.setMonthOverride).mockClear();
  vi.mocked(Api.createScheduleEntry).mockClear();
});
afterEach(cleanup);

// What any of the table's editors stored.
const storedCalls = () =>
  saved.mock.calls.length + vi.mocked(Api.updateBill).mock.calls.length + vi.mocked(Api.setMonthOverride).mock.calls.length
  + vi.mocked(Api.createScheduleEntry).mock.calls.length + vi.mocked(Api.updateOneTimeExpense).mock.calls.length
  + vi.mocked(Api.updateOneTimeTransfer).mock.calls.length;

const none = () => undefined;
const checklistBill = makeChecklistBill({ id: 10, label: 'Rent', default_amount: 1500, display_amount: 1500, pay_from_account_id: 1 });

// Each editor as its panel shows it: the field changed, its value then, and
// the storing actions.
const panels: { name: string; editor: () => ReactNode; field: string; to: string; actions: (string | RegExp)[] }[] = [
  { name: 'Accounts: edit account', field: 'Name', to: 'Main checking', actions: ['Save account'],
    editor: () => <AccountForm account={checking} accounts={accounts} defaultAccountId={null} onSave={saved} onCancel={none} /> },
  { name: 'Accounts: change mode', field: 'Monthly payment', to: '350', actions: ['Change mode'],
    editor: () => <PaymentModeForm account={wren} onSave={saved} onCancel={none} /> },
  { name: 'Bills: edit bill', field: 'Label', to: 'Rent (flat)', actions: ['Save bill'],
    editor: () => <BillForm bill={rent} accounts={accounts} defaultAccountId={1} fallback={1} onSave={saved} onCancel={none} /> },
  { name: 'Income: edit stream', field: 'Label', to: 'Pay', actions: ['Save stream'],
    editor: () => <IncomeStreamForm initial={salary} scenarioId={1} accounts={accounts} onSave={saved} onCancel={none} /> },
  { name: 'Events: edit expense', field: 'Label', to: 'Dentist (kids)', actions: ['Save expense'],
    editor: () => <OneTimeEventForm kind="expense" initial={expense} accounts={accounts} sandboxes={[]} onSave={saved} onCancel={none} /> },
  { name: 'Events: edit transfer', field: 'Label', to: 'To savings (bonus)', actions: ['Save transfer'],
    editor: () => <TransferForm initial={transfer} accounts={accounts} sandboxes={[]} onSave={saved} onCancel={none} /> },
  { name: 'Cash Flow: bill editor', field: 'Amount', to: '1600', actions: ['This month only', /From .* forward/],
    editor: () => (
      <BillEditForm bill={checklistBill} computedBills={new Set()} cardBills={new Set()} monthKey="2027-03-01" cls="current"
        onSave={none} onDelete={none} onClose={none} />
    ) },
  { name: 'Cash Flow: one-time editor', field: 'Label', to: 'Dentist (kids)', actions: ['Save changes'],
    editor: () => (
      <OneTimeEditForm item={makeOneTimeExpense({ id: 30, label: 'Dentist', amount: 120 })}
        kind="one_time_expense" onSave={none} onDelete={none} onClose={none} />
    ) },
  { name: 'Cash Flow: transfer editor', field: 'Label', to: 'To savings (bonus)', actions: ['Save changes'],
    editor: () => (
      <TransferEditForm transfer={makeTransfer({ id: 40, label: 'To savings', amount: 200, from_account_id: 1, to_account_id: 2 })}
        accounts={accounts} onSave={none} onDelete={none} onClose={none} />
    ) },
];

describe('a panel\'s storing actions wait for a change', () => {
  it.each(panels)('$name', async ({ editor, field, to, actions }) => {
    render(
      <AppProvider api={store}>
        <SlidePanel title="Editor" onClose={none}>{editor()}</SlidePanel>
      </AppProvider>,
    );
    const buttons = () => actions.map((name) => screen.getByRole('button', { name }) as HTMLButtonElement);
    const input = (await screen.findByLabelText(field, { exact: false })) as HTMLInputElement;
    const stored = input.value;
    input.focus();

    // Untouched: nothing to press, and the panel says why.
    for (const b of buttons()) expect(b.disabled).toBe(true);
    expect(screen.getByText(/Nothing has changed yet/)).toBeTruthy();
    for (const b of buttons()) fireEvent.click(b);

    fireEvent.change(input, { target: { value: to } });
    await waitFor(() => { for (const b of buttons()) expect(b.disabled).toBe(false); });
    expect(screen.queryByText(/Nothing has changed yet/)).toBeNull();

    // Changed back: the same as stored again.
    fireEvent.change(input, { target: { value: stored } });
    await waitFor(() => { for (const b of buttons()) expect(b.disabled).toBe(true); });
    for (const b of buttons()) fireEvent.click(b);
    await new Promise((r) => setTimeout(r, 0));
    expect(storedCalls()).toBe(0);
  });
});

// Cash Flow's "From … forward" with only the label changed renames the bill
// and stores no amount: an amount row there would hold the bill at today's
// figure, and a later change of its amount on Bills would never reach the
// forecast.
describe('Cash Flow\'s bill editor', () => {
  it('stores no amount row when only the label changed', async () => {
    render(
      <SlidePanel title="Edit bill" onClose={none}>
        <BillEditForm bill={checklistBill} computedBills={new Set()} cardBills={new Set()} monthKey="2027-03-01" cls="current"
          onSave={none} onDelete={none} onClose={none} />
      </SlidePanel>,
    );
    const label = screen.getByLabelText('Label', { exact: false });
    label.focus();
    fireEvent.change(label, { target: { value: 'Rent (flat)' } });
    const forward = screen.getByRole('button', { name: /From .* forward/ });
    await waitFor(() => expect((forward as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(forward);
    await waitFor(() => expect(Api.updateBill).toHaveBeenCalledWith(10, { label: 'Rent (flat)' }));
    expect(Api.createScheduleEntry).not.toHaveBeenCalled();
    expect(Api.setMonthOverride).not.toHaveBeenCalled();
  });
});

// A switch flipped through its label: the click reaches the frame after the
// box has flipped, and must not be taken as what is stored.
describe('a switch flipped by its label', () => {
  it('lets the save go, and flipped back holds it again', async () => {
    render(
      <AppProvider api={store}>
        <SlidePanel title="Edit account" onClose={none}>
          <AccountForm account={checking} accounts={accounts} defaultAccountId={1} onSave={saved} onCancel={none} />
        </SlidePanel>
      </AppProvider>,
    );
    const save = screen.getByRole('button', { name: 'Save account' }) as HTMLButtonElement;
    const label = screen.getByText('Use as default account for bill pay');
    expect(save.disabled).toBe(true);
    fireEvent.pointerDown(label);
    fireEvent.mouseDown(label);
    fireEvent.click(label);
    await waitFor(() => expect(save.disabled).toBe(false));
    fireEvent.pointerDown(label);
    fireEvent.mouseDown(label);
    fireEvent.click(label);
    await waitFor(() => expect(save.disabled).toBe(true));
  });
});
