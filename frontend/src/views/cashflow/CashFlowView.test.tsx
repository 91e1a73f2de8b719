// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Api } from '../../api';
import type { Account, Projection, ThisMonth } from '../../answers';
import { AppProvider, useApp, type StoreApi } from '../../store/AppProvider';
import { makeChecklistBill, makeChecklistIncome, makeThisMonth } from '../../testing/checklist';
import { makeAccount, makeBill, makeProjection, makeSettings } from '../../testing/rows';
import { CashFlowView } from './CashFlowView';

vi.mock('../../api', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../api')>();
  return {
    ...real,
    Api: {
      ...real.Api,
      getThisMonth: vi.fn(),
      getAllBillSchedules: vi.fn(async () => []),
      markComplete: vi.fn(),
      markIncomplete: vi.fn(),
      setMonthOverride: vi.fn(),
      deleteScheduleEntry: vi.fn(),
    },
  };
});

const api = vi.mocked(Api);

const store: StoreApi = {
  getSettings: async () => makeSettings({ projection_end_year: 2066 }),
  listAccounts: async () => [makeAccount({ id: 1, name: 'Checking', current_balance: 500 })],
  listScenarios: async () => [],
  listBills: async () => [],
  runProjection: async () => makeProjection({}),
};

// Answers that the test hands out in any order.
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function Notification() {
  const { notification } = useApp();
  return <div data-testid="note">{notification?.message ?? ''}</div>;
}

function renderView(initialMonth?: string, lists: Partial<StoreApi> = {}) {
  render(
    <AppProvider api={{ ...store, ...lists }}>
      <CashFlowView navigateTo={() => undefined} initialMonth={initialMonth} />
      <Notification />
    </AppProvider>,
  );
}

// The view opened once the store holds `forecast`, as it does once the
// Dashboard has been seen.
function renderWithForecast(forecast: Projection, accounts: Account[], initialMonth?: string) {
  function ForecastFirst() {
    const { projection, runProjection } = useApp();
    useEffect(() => void runProjection(), [runProjection]);
    return projection ? <CashFlowView navigateTo={() => undefined} initialMonth={initialMonth} /> : null;
  }
  render(
    <AppProvider api={{ ...store, listAccounts: async () => accounts, runProjection: async () => forecast }}>
      <ForecastFirst />
    </AppProvider>,
  );
}

const monthShown = () => (screen.getByRole('combobox', { name: 'Month' }) as HTMLSelectElement).selectedOptions[0].textContent;
const strip = () => document.querySelector('.cf-strip')?.textContent;

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2027, 2, 15, 12), toFake: ['Date'] });
  localStorage.clear();
  api.getThisMonth.mockReset();
  api.markComplete.mockReset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// Each case renders the whole view in jsdom, which is slow on a busy machine.
describe('CashFlowView', { timeout: 20_000 }, () => {
  it('opens on the handed-over month, and a quick run of steps ends on the month last chosen', async () => {
    const answers = new Map<string, ReturnType<typeof deferred<ThisMonth>>>();
    api.getThisMonth.mockImplementation(((month: string) => {
      const d = deferred<ThisMonth>();
      answers.set(month, d);
      return d.promise;
    }) as typeof Api.getThisMonth);
    renderView('2027-05-01');
    expect(monthShown()).toBe('May');
    await act(async () => answers.get('2027-05-01')!.resolve(makeThisMonth('2027-05-01', { bills: [makeChecklistBill({ id: 1 })] })));
    expect(strip()).toBe('🌸Forecast for May 2027 — click any event to edit');

    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    expect(monthShown()).toBe('July');
    await act(async () => answers.get('2027-07-01')!.resolve(makeThisMonth('2027-07-01', { bills: [makeChecklistBill({ id: 1 })] })));
    // June's answer arrives last and is dropped.
    await act(async () => answers.get('2027-06-01')!.resolve(makeThisMonth('2027-06-01', { bills: [makeChecklistBill({ id: 2 })] })));
    expect(strip()).toBe('🌸Forecast for July 2027 — click any event to edit');
    expect(document.querySelector('.cf-label')?.textContent).toBe('Bill 1');
  });

  it('a failed tick says so and opens no editor', async () => {
    api.getThisMonth.mockResolvedValue(makeThisMonth('2027-03-01', { bills: [makeChecklistBill({ id: 7, label: 'Rent' })] }));
    api.markComplete.mockRejectedValue(new Error('mark_complete: sqlite: disk I/O error'));
    renderView();
    const tick = await screen.findByRole('button', { name: /^Mark complete: / });
    await act(async () => fireEvent.click(tick));
    expect(api.markComplete).toHaveBeenCalledWith('bill', 7, '2027-03-01');
    expect(screen.getByTestId('note').textContent).toBe('Failed to update — please try again');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect((screen.getByRole('button', { name: /^Mark complete: / }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('ticks a stream and a paycheck with the same id each under its own type', async () => {
    api.getThisMonth.mockResolvedValue(makeThisMonth('2027-03-01', {
      income_streams: [
        makeChecklistIncome({ id: 12, label: 'Salary — Paycheck 2', frequency: 'biweekly', original_stream_id: 1 }),
        makeChecklistIncome({ id: 12, label: 'Pension' }),
      ],
    }));
    api.markComplete.mockResolvedValue({ id: 1, event_type: 'income', event_id: 12, month: '2027-03-01', completed_at: '' });
    renderView();
    for (const [label, type] of [['Pension', 'income'], ['Salary — Paycheck 2', 'paycheck']]) {
      const row = (await screen.findByText(label)).closest('li')!;
      const tick = row.querySelector<HTMLButtonElement>('button[aria-label^="Mark complete"]')!;
      await act(async () => fireEvent.click(tick));
      expect(api.markComplete).toHaveBeenLastCalledWith(type, 12, '2027-03-01');
    }
  });

  it('offers another payment this month only on the bills whose payment the back end computes', async () => {
    const card = makeAccount({ id: 4, type: 'credit_card', cc_payment_type: 'minimum' });
    const bills = [
      makeChecklistBill({ id: 10, label: 'Visa payment', pay_to_account_id: 4 }),
      makeChecklistBill({ id: 11, label: 'Store card payment', pay_to_account_id: 4 }),
    ];
    api.getThisMonth.mockResolvedValue(makeThisMonth('2027-03-01', { bills }));
    renderView(undefined, {
      listAccounts: async () => [makeAccount({ id: 1, name: 'Checking' }), card],
      listBills: async () => [makeBill({ id: 10, pay_to_account_id: 4, computed_payment: 25 }), makeBill({ id: 11, pay_to_account_id: 4 })],
    });
    const offers = await screen.findAllByTitle('Pay a different amount this month');
    expect(offers).toHaveLength(1);
    expect(offers[0].closest('.cf-row')?.textContent).toContain('Visa payment');
  });

  // Which payments into a card or a credit line a month leaves out is the
  // checklist's answer: the page lists every bill it is given, even where
  // the store's forecast closes the account without debt.
  it('lists every bill the month\'s checklist answers, whatever the forecast says of its card', async () => {
    const accounts = [
      makeAccount({ id: 1, name: 'Checking' }),
      makeAccount({ id: 4, name: 'Visa', type: 'credit_card', cc_payment_type: 'minimum' }),
      makeAccount({ id: 6, name: 'Line', type: 'line_of_credit', loc_payment_type: 'interest_only' }),
    ];
    const bills = [
      makeChecklistBill({ id: 10, label: 'Visa payment', pay_to_account_id: 4, display_amount: 0 }),
      makeChecklistBill({ id: 11, label: 'Line payment', pay_to_account_id: 6, display_amount: 0 }),
    ];
    api.getThisMonth.mockResolvedValue(makeThisMonth('2027-05-01', { bills }));
    renderWithForecast(makeProjection({ '2027-05-01': { account_balances: { 1: 500, 4: 0, 6: 0 } } }), accounts, '2027-05-01');
    expect(await screen.findByText('Visa payment')).toBeTruthy();
    expect(screen.getByText('Line payment')).toBeTruthy();
  });

  // The account a bill without one of its own is paid from is the
  // forecast's answer: here savings, so the checking account's summary
  // counts no bill.
  it('adds up a bill without an account in the account the forecast answers as the fallback', async () => {
    const accounts = [
      makeAccount({ id: 1, name: 'Checking', type: 'checking', current_balance: 500 }),
      makeAccount({ id: 2, name: 'Savings', type: 'savings', current_balance: 900 }),
    ];
    api.getThisMonth.mockResolvedValue(makeThisMonth('2027-03-01', {
      bills: [makeChecklistBill({ id: 10, label: 'Gym', default_amount: 30, display_amount: 30, pay_from_account_id: null })],
    }));
    renderWithForecast(makeProjection({}, { fallback_account_ids: [2, 1] }), accounts);
    await screen.findByText('Gym');
    const bills = [...document.querySelectorAll('.cf-sum-row')].find((r) => r.textContent?.startsWith('− Regular bills'));
    expect(bills?.querySelector('.cf-sum-value')?.textContent).toBe('$0.00');
  });

  it('reads the schedule entries with the first month and after a write, not with every month', async () => {
    api.getThisMonth.mockImplementation((async (month: string) =>
      makeThisMonth(month, { bills: [makeChecklistBill({ id: 7, label: 'Rent' })] })) as typeof Api.getThisMonth);
    api.markComplete.mockResolvedValue({ id: 1, event_type: 'bill', event_id: 7, month: '2027-03-01', completed_at: '' });
    api.getAllBillSchedules.mockClear();
    renderView();
    const tick = await screen.findByRole('button', { name: /^Mark complete: / });
    await act(async () => undefined);
    expect(api.getAllBillSchedules).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    fireEvent.click(screen.getByRole('button', { name: 'Previous month' }));
    await act(async () => undefined);
    expect(api.getThisMonth).toHaveBeenCalledTimes(3);
    expect(api.getAllBillSchedules).toHaveBeenCalledTimes(1);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /^Mark complete: / })));
    expect(tick.isConnected).toBe(true);
    expect(api.getAllBillSchedules).toHaveBeenCalledTimes(2);
  });

  // The back end keeps a card payment's figure with its tick, and removes it
  // with the untick, in one step: the page writes no amount of its own, and
  // a ticked row shows the tick's figure, never a schedule entry's.
  it('ticks and unticks a computed card payment with one call each, showing what the tick kept', async () => {
    const card = makeAccount({ id: 4, name: 'Heron Card', type: 'credit_card', cc_payment_type: 'full', current_balance: 600 });
    const payment = (completed: boolean) => makeChecklistBill({
      id: 10, label: 'Heron Card payment', pay_to_account_id: 4, display_amount: completed ? 600 : 450, completed,
    });
    let ticked = false;
    api.getThisMonth.mockImplementation((async (month: string) =>
      makeThisMonth(month, { bills: [payment(ticked)] })) as typeof Api.getThisMonth);
    // A statement amount written after the tick: the open row's, not the ticked one's.
    api.getAllBillSchedules.mockImplementation(async () => [{
      id: 9, bill_id: 10, effective_month: '2027-03-01', amount: 450, label: null, created_at: '2027-03-10',
      sandbox_session_id: null, is_terminator: 0, source: 'statement', one_month: 1,
    }]);
    api.markComplete.mockImplementation((async () => {
      ticked = true;
      return { id: 1, event_type: 'bill', event_id: 10, month: '2027-03-01', completed_at: '' };
    }) as typeof Api.markComplete);
    api.markIncomplete.mockImplementation((async () => {
      ticked = false;
      return null;
    }) as typeof Api.markIncomplete);
    renderView(undefined, {
      listAccounts: async () => [makeAccount({ id: 1, name: 'Checking' }), card],
      listBills: async () => [makeBill({ id: 10, pay_to_account_id: 4, parent_account_id: 4, computed_payment: 600 })],
    });
    const tick = await screen.findByRole('button', { name: 'Mark complete: Heron Card payment' }, { timeout: 10_000 });
    await act(async () => fireEvent.click(tick));
    expect(api.markComplete).toHaveBeenCalledTimes(1);
    const row = () => screen.getByText('Heron Card payment').closest('li')!;
    await vi.waitFor(() => expect(row().textContent).toContain('600.00'));
    expect(row().textContent).not.toContain('Statement');
    expect(row().textContent).not.toContain('amount not kept');

    await act(async () => fireEvent.click(screen.getByRole('button', { name: /^Mark incomplete: / })));
    expect(api.markIncomplete).toHaveBeenCalledWith('bill', 10, '2027-03-01');
    await vi.waitFor(() => expect(row().textContent).toContain('450.00'));
    expect(row().textContent).toContain('Statement');
    expect(api.setMonthOverride).not.toHaveBeenCalled();
    expect(api.deleteScheduleEntry).not.toHaveBeenCalled();
  });

  it('a month the back end cannot answer offers the way back to this month', async () => {
    api.getThisMonth.mockImplementation((async (month: string) => {
      if (month === '2027-03-01') return makeThisMonth(month);
      throw new Error('load projection for this_month: sqlite: no such table');
    }) as typeof Api.getThisMonth);
    renderView('2099-01-01');
    await screen.findByText('No data for this period');
    expect(screen.getByText('This month is outside the projection range.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Return to current month' }));
    await screen.findByText('Nothing scheduled for March 2027');
    expect(screen.getByText('Add income streams, bills, or one-time events to see them here.')).toBeTruthy();
    expect(strip()).toBe('No events scheduled this month.');
  });
});
