// The back end seen from a test: the same HTTP operations the page sends,
// made directly against a running `tillora-server`, for seeding data and
// for checking what reached the database.
import type { Account, Bill, BillRow, IncomeStreamWritten, Milestone, OneTimeExpense, OneTimeIncome, OneTimeTransfer, ScheduleEntryWritten } from '../src/answers';
import type { Server } from './server';

export class Backend {
  constructor(private readonly server: Server) {}

  async request<T = unknown>(method: string, path: string, body?: unknown): Promise<T> {
    const res = await fetch(`http://127.0.0.1:${this.server.port}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (res.status === 204) return null as T;
    const data: unknown = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: HTTP ${res.status} ${JSON.stringify(data)}`);
    return data as T;
  }

  get<T = unknown>(path: string) {
    return this.request<T>('GET', path);
  }

  post<T = unknown>(path: string, body: unknown = {}) {
    return this.request<T>('POST', path, body);
  }

  patch<T = unknown>(path: string, body: unknown) {
    return this.request<T>('PATCH', path, body);
  }

  put<T = unknown>(path: string, body: unknown) {
    return this.request<T>('PUT', path, body);
  }

  del<T = unknown>(path: string) {
    return this.request<T>('DELETE', path);
  }

  createAccount(body: Record<string, unknown>) {
    return this.post<Account>('/accounts', body);
  }

  createBill(body: Record<string, unknown>) {
    return this.post<BillRow>('/bills', body);
  }

  createStream(body: Record<string, unknown>) {
    return this.post<IncomeStreamWritten>('/income_streams', body);
  }

  accounts() {
    return this.get<Account[]>('/accounts');
  }

  bills() {
    return this.get<Bill[]>('/bills');
  }
}

// What `seedRealistic` made, by name.
export interface RealisticData {
  accounts: Record<string, Account>;
  bills: Bill[];
  streams: IncomeStreamWritten[];
  oneTime: { income: OneTimeIncome[]; expenses: OneTimeExpense[]; transfers: OneTimeTransfer[] };
  milestones: Milestone[];
  schedule: ScheduleEntryWritten[];
}

const month = (today: string, ahead: number): string => {
  const [y, m] = today.split('-').map(Number);
  const n = y * 12 + (m - 1) + ahead;
  return `${Math.floor(n / 12)}-${String((n % 12) + 1).padStart(2, '0')}-01`;
};

// A household of realistic size: 12 accounts (3 credit cards, one in each
// payment mode, and a line of credit), 60 bills (with their card payment
// bills), 8 income streams on the baseline scenario, one-time items,
// milestones and a few scheduled amount changes. `today` ("YYYY-MM-DD") is
// the server's current day; months are placed relative to it.
export async function seedRealistic(api: Backend, today: string): Promise<RealisticData> {
  const accounts: Record<string, Account> = {};
  const add = async (body: Record<string, unknown>) => {
    accounts[body.name as string] = await api.createAccount(body);
  };
  await add({ name: 'Everyday Checking', type: 'checking', current_balance: 4218.37, sort_order: 1 });
  await add({ name: 'Joint Checking', type: 'checking', current_balance: 1875.5, sort_order: 2 });
  await add({ name: 'Emergency Savings', type: 'savings', current_balance: 15250, interest_rate: 0.042, sort_order: 3 });
  await add({ name: 'Vacation Savings', type: 'savings', current_balance: 2400, interest_rate: 0.035, sort_order: 4 });
  await add({ name: 'Brokerage', type: 'investment', current_balance: 38120.44, sort_order: 5 });
  await add({ name: 'Retirement 401k', type: 'investment', current_balance: 91540.12, sort_order: 6 });
  const checking = accounts['Everyday Checking'].id;
  const joint = accounts['Joint Checking'].id;
  await add({
    name: 'Visa Rewards', type: 'credit_card', current_balance: 1240.18, interest_rate: 0.219,
    cc_payment_type: 'full', cc_payment_account_id: checking, cc_closing_day: 22, cc_payment_day: 15, sort_order: 7,
  });
  await add({
    name: 'Mastercard', type: 'credit_card', current_balance: 3480, interest_rate: 0.249, cc_payment_type: 'minimum',
    cc_monthly_payment: 120, cc_payment_account_id: checking, sort_order: 8,
  });
  await add({
    name: 'Store Card', type: 'credit_card', current_balance: 860.25, interest_rate: 0.279, cc_payment_type: 'fixed',
    cc_fixed_amount: 75, cc_payment_account_id: joint, sort_order: 9,
  });
  await add({
    name: 'Home Equity Line', type: 'line_of_credit', current_balance: 12000, interest_rate: 0.085,
    loc_payment_type: 'fixed', cc_fixed_amount: 250, cc_payment_account_id: checking, sort_order: 10,
  });
  await add({ name: 'Car Fund', type: 'other', current_balance: 500, sort_order: 11 });
  await add({ name: 'Cash Envelope', type: 'other', current_balance: 150, sort_order: 12 });
  await api.patch('/settings', { default_account_id: checking });

  const start = month(today, -14);
  const kinds: [string, string, number, string, Record<string, unknown>?][] = [
    ['Mortgage', 'Housing', 1850, 'monthly', {
      loan_is_amortized: 1, loan_original_principal: 320000, loan_annual_rate: 0.0675, loan_term_months: 360,
      loan_origination_date: '2019-06-15',
    }],
    ['HOA Dues', 'Housing', 210, 'monthly'],
    ['Property Tax', 'Housing', 2350, 'semiannual'],
    ['Homeowners Insurance', 'Insurance', 1460, 'annual'],
    ['Electric', 'Utilities', 145, 'monthly', { is_seasonal: 1 }],
    ['Gas Utility', 'Utilities', 82, 'monthly', { is_seasonal: 1 }],
    ['Water & Sewer', 'Utilities', 96, 'bimonthly'],
    ['Trash Pickup', 'Utilities', 38, 'monthly'],
    ['Internet', 'Utilities', 79.99, 'monthly', { escalation_rate: 0.03 }],
    ['Mobile Phones', 'Utilities', 140, 'monthly'],
    ['Groceries', 'Food', 900, 'monthly', { is_envelope: 1 }],
    ['Dining Out', 'Food', 250, 'monthly', { is_envelope: 1 }],
    ['Car Payment', 'Transport', 412.33, 'monthly', { end_month: month(today, 30) }],
    ['Auto Insurance', 'Insurance', 780, 'semiannual'],
    ['Fuel', 'Transport', 220, 'monthly'],
    ['Transit Pass', 'Transport', 95, 'monthly'],
    ['Car Registration', 'Transport', 185, 'annual'],
    ['Health Insurance', 'Insurance', 640, 'monthly', { escalation_rate: 0.05 }],
    ['Dental Plan', 'Insurance', 48, 'monthly'],
    ['Life Insurance', 'Insurance', 65, 'monthly'],
    ['Pharmacy', 'Health', 35, 'monthly'],
    ['Gym Membership', 'Health', 45, 'monthly'],
    ['Streaming Bundle', 'Subscriptions', 32.99, 'monthly'],
    ['Music Service', 'Subscriptions', 10.99, 'monthly'],
    ['Cloud Storage', 'Subscriptions', 2.99, 'monthly'],
    ['News Subscription', 'Subscriptions', 120, 'annual'],
    ['Software Licence', 'Subscriptions', 99, 'annual'],
    ['Childcare', 'Family', 1100, 'monthly'],
    ['School Lunches', 'Family', 60, 'monthly'],
    ['Piano Lessons', 'Family', 140, 'monthly'],
    ['Allowance', 'Family', 40, 'monthly'],
    ['Pet Food', 'Pets', 55, 'monthly'],
    ['Vet Plan', 'Pets', 30, 'monthly'],
    ['Charity', 'Giving', 100, 'monthly'],
    ['Student Loan', 'Debt', 287.5, 'monthly'],
    ['Personal Loan', 'Debt', 150, 'monthly', { end_month: month(today, 18) }],
    ['Savings Transfer', 'Savings', 300, 'monthly'],
    ['Vacation Fund', 'Savings', 150, 'monthly'],
    ['Haircuts', 'Personal', 45, 'monthly'],
    ['Clothing', 'Personal', 120, 'monthly'],
    ['Home Maintenance', 'Housing', 150, 'monthly'],
    ['Lawn Care', 'Housing', 90, 'monthly', { is_seasonal: 1 }],
    ['Pest Control', 'Housing', 120, 'quarterly'],
    ['Gifts', 'Personal', 75, 'monthly'],
    ['Holiday Fund', 'Savings', 100, 'monthly'],
    ['Umbrella Policy', 'Insurance', 310, 'annual'],
    ['Tax Preparation', 'Professional', 275, 'annual'],
    ['Bank Fees', 'Fees', 12, 'monthly'],
    ['Parking', 'Transport', 60, 'monthly'],
    ['Tolls', 'Transport', 25, 'monthly'],
    ['Coffee', 'Food', 40, 'monthly', { is_envelope: 1 }],
    ['Books', 'Personal', 30, 'monthly'],
    ['Hobby Supplies', 'Personal', 50, 'monthly'],
    ['Storage Unit', 'Housing', 89, 'monthly'],
    ['Security System', 'Housing', 39.99, 'monthly'],
    ['Window Cleaning', 'Housing', 180, 'semiannual'],
    ['Line of Credit Payment', 'Debt', 250, 'monthly'],
  ];
  for (const [i, [label, category, amount, frequency, extra]] of kinds.entries()) {
    await api.createBill({
      label, category, default_amount: amount, frequency, start_month: start,
      pay_from_account_id: i % 5 === 4 ? joint : checking, sort_order: i, ...extra,
    });
  }
  // Bills that pay into another account of the household.
  const bills = await api.bills();
  const payTo: Record<string, string> = {
    'Savings Transfer': 'Emergency Savings', 'Vacation Fund': 'Vacation Savings',
    'Line of Credit Payment': 'Home Equity Line',
  };
  for (const b of bills) {
    if (b.label in payTo) await api.patch(`/bills/${b.id}`, { pay_to_account_id: accounts[payTo[b.label]].id });
  }
  // Seasonal amounts: more electricity in summer, more gas in winter.
  const byLabel = (label: string) => bills.find((b) => b.label === label)!;
  for (const [m, amount] of [[6, 210], [7, 245], [8, 238]] as const) {
    await api.put(`/bills/${byLabel('Electric').id}/overrides/${m}`, { amount });
  }
  for (const [m, amount] of [[12, 140], [1, 165], [2, 150]] as const) {
    await api.put(`/bills/${byLabel('Gas Utility').id}/overrides/${m}`, { amount });
  }
  const schedule: ScheduleEntryWritten[] = [
    await api.post<ScheduleEntryWritten>('/bill_schedule', {
      bill_id: byLabel('Childcare').id, effective_month: month(today, 6), amount: 1250, label: 'Rate increase',
    }),
    await api.post<ScheduleEntryWritten>('/bill_schedule', {
      bill_id: byLabel('Childcare').id, effective_month: month(today, 30), amount: null,
    }),
    await api.post<ScheduleEntryWritten>('/bill_schedule/month_override', {
      bill_id: byLabel('Fuel').id, effective_month: month(today, 4), amount: 400, label: 'Road trip',
    }),
  ];

  const scenario = 1;
  const streams: IncomeStreamWritten[] = [];
  const stream = async (body: Record<string, unknown>) => {
    streams.push(await api.createStream({ scenario_id: scenario, start_month: start, ...body }));
  };
  await stream({ label: 'Salary', amount: 2450, frequency: 'biweekly', deposit_account_id: checking });
  await stream({ label: 'Partner Salary', amount: 3800, frequency: 'monthly', deposit_account_id: joint });
  await stream({ label: 'Freelance Design', amount: 400, frequency: 'monthly', deposit_account_id: checking });
  await stream({ label: 'Annual Bonus', amount: 5000, frequency: 'annual', deposit_account_id: checking });
  await stream({ label: 'Rental Income', amount: 1200, frequency: 'monthly', deposit_account_id: joint });
  await stream({ label: 'Dividends', amount: 310, frequency: 'quarterly', deposit_account_id: accounts['Brokerage'].id });
  await stream({ label: 'Tutoring', amount: 120, frequency: 'weekly', deposit_account_id: checking, end_month: month(today, 15) });
  await stream({ label: 'Child Benefit', amount: 250, frequency: 'monthly', deposit_account_id: joint });
  await api.post('/income_adjustments', {
    income_stream_id: streams[0].id, effective_month: month(today, 9), new_amount: 2575, label: 'Raise',
  });

  const oneTime = {
    income: [
      await api.post<OneTimeIncome>('/one_time_income', {
        label: 'Tax Refund', amount: 1850, planned_month: month(today, 1), deposit_account_id: checking,
      }),
      await api.post<OneTimeIncome>('/one_time_income', {
        label: 'Car Sale', amount: 6500, planned_month: month(today, 14), deposit_account_id: joint,
      }),
    ],
    expenses: [
      await api.post<OneTimeExpense>('/one_time_expenses', {
        label: 'New Roof', amount: 9800, planned_month: month(today, 7), pay_from_account_id: accounts['Emergency Savings'].id,
      }),
      await api.post<OneTimeExpense>('/one_time_expenses', {
        label: 'Family Trip', amount: 3200, planned_month: month(today, 4), pay_from_account_id: accounts['Vacation Savings'].id,
      }),
    ],
    transfers: [
      await api.post<OneTimeTransfer>('/one_time_transfers', {
        label: 'Top up savings', amount: 2000, planned_month: month(today, 2), from_account_id: checking,
        to_account_id: accounts['Emergency Savings'].id,
      }),
    ],
  };
  const milestones = [
    await api.post<Milestone>('/milestones', { label: 'Car paid off', planned_month: month(today, 30), emoji: '🚗' }),
    await api.post<Milestone>('/milestones', { label: 'College starts', planned_month: month(today, 96), emoji: '🎓' }),
    await api.post<Milestone>('/milestones', { label: 'Retire', planned_month: month(today, 300), emoji: '🌴' }),
  ];
  return { accounts, bills: await api.bills(), streams, oneTime, milestones, schedule };
}
