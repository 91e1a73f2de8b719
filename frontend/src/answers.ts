// The shapes of what the back end answers, written once from the rows and
// documents it really returns. Stored rows carry every column of their table
// (values as stored: flags are integers 0/1, months "YYYY-MM-01", dates
// "YYYY-MM-DD"); the documents of the projection and the month checklist
// write amounts rounded to cents and a non-finite amount as null.
//
// Every `Api` method answers one of these types (`Api.listBills()` gives
// `Bill[]`); nothing else in the interface guesses at a row's keys.

export type Id = number;
// A stored integer flag: 0 or 1.
export type Flag = number;
// "YYYY-MM-01".
export type MonthKey = string;

// The stored enumerations, each set once and in the back end's order
// (vocabularies.test.ts holds them to vocabularies.json, which the back end's
// own test holds to its sets).
export const accountTypes = ['checking', 'savings', 'credit_card', 'investment', 'other', 'line_of_credit'] as const;
export const cardPaymentTypes = ['full', 'fixed', 'minimum'] as const;
export const linePaymentTypes = ['fixed', 'interest_only'] as const;
// A bill is never weekly or twice a month: it falls on whole months.
export const billFrequencies = ['monthly', 'bimonthly', 'quarterly', 'semiannual', 'annual'] as const;
export const incomeFrequencies = ['weekly', 'biweekly', ...billFrequencies] as const;
// Who wrote a bill's amount change: the person, the Prune plan, the
// statement window, the system putting a computed payment back, or a tick
// keeping what a card's or a line's payment paid that month.
export const scheduleSources = ['user', 'prune', 'statement', 'system'] as const;
// What a month's checklist ticks off (a completion's event type).
export const eventTypes = ['bill', 'income', 'one_time_income', 'one_time_expense', 'one_time_transfer', 'paycheck'] as const;
export const chartTypes = ['line', 'bar', 'stacked_area'] as const;
// What a chart series follows: one record (by its source id) or a total.
export const seriesTypes = [
  'account', 'income_stream', 'bill', 'net_worth', 'total_income', 'total_expenses',
] as const;

export type AccountType = (typeof accountTypes)[number];
export type CardPaymentType = (typeof cardPaymentTypes)[number];
export type LinePaymentType = (typeof linePaymentTypes)[number];
export type BillFrequency = (typeof billFrequencies)[number];
export type IncomeFrequency = (typeof incomeFrequencies)[number];
export type ScheduleSource = (typeof scheduleSources)[number];
export type EventType = (typeof eventTypes)[number];
export type ChartType = (typeof chartTypes)[number];
export type SeriesType = (typeof seriesTypes)[number];

// `get_settings`, `update_settings`.
export interface Settings {
  id: Id;
  birth_year: number | null;
  projection_end_year: number;
  default_account_id: Id | null;
  created_at: string;
  updated_at: string;
}

// `list_accounts`, and the account object of every account write. Cards and
// lines of credit store what is owed as a positive `current_balance`.
export interface Account {
  id: Id;
  name: string;
  type: AccountType;
  current_balance: number;
  credit_limit: number | null;
  balance_updated_at: string;
  is_active: Flag;
  sort_order: number;
  notes: string | null;
  cc_closing_day: number | null;
  cc_payment_day: number | null;
  cc_payment_account_id: Id | null;
  cc_is_autopay: Flag;
  cc_payment_type: CardPaymentType;
  cc_fixed_amount: number | null;
  loc_payment_type: LinePaymentType | null;
  created_at: string;
  updated_at: string;
  // Annual rate as a fraction (0.199 = 19.9 %).
  interest_rate: number | null;
  cc_monthly_payment: number | null;
}

// The bill object answered by `create_bill` and `update_bill`: the stored
// columns the bill forms deal in (not the sandbox, raise-month and parent
// columns of a full row).
export interface BillRow {
  id: Id;
  label: string;
  category: string | null;
  default_amount: number;
  frequency: BillFrequency;
  start_month: MonthKey;
  end_month: MonthKey | null;
  is_seasonal: Flag;
  pay_from_account_id: Id | null;
  pay_to_account_id: Id | null;
  is_active: Flag;
  sort_order: number;
  loan_is_amortized: Flag;
  loan_original_principal: number | null;
  loan_annual_rate: number | null;
  loan_term_months: number | null;
  loan_origination_date: string | null;
  is_locked: Flag;
  is_auto_generated: Flag;
  auto_source_account_id: Id | null;
  is_user_edited: Flag;
  escalation_rate: number | null;
  is_envelope: Flag;
  notes: string | null;
  created_at: string;
  updated_at: string;
}

// A row of `list_bills`: every stored column, with the amount due; a bill
// paying a card or line of credit whose payment the projection computes also
// carries `computed_payment` (equal to `display_amount`, null when not
// finite).
export interface Bill extends BillRow {
  raise_month: number | null;
  sandbox_session_id: Id | null;
  applied_from_sandbox_id: Id | null;
  parent_account_id: Id | null;
  display_amount: number | null;
  computed_payment?: number | null;
  // Whether the bill is the payment bill of the account it pays into, by the
  // back end's one rule (the bill the plan writes into, the mode switch clears).
  is_payment_bill?: boolean;
}

// A row of `get_all_bill_schedules` (live 'set' and 'resume' rows only).
export interface ScheduleEntry {
  id: Id;
  bill_id: Id;
  effective_month: MonthKey;
  // 0 for a terminator.
  amount: number;
  label: string | null;
  created_at: string;
  sandbox_session_id: Id | null;
  // 1 for a terminator ('resume'), else 0.
  is_terminator: Flag;
  source: ScheduleSource;
  // 1 for a month override, 0 for a base entry.
  one_month: Flag;
}

// The entry object answered by `create_bill_schedule`, `set_month_override`
// and `update_bill_schedule`.
export interface ScheduleEntryWritten {
  id: Id;
  bill_id: Id;
  effective_month: MonthKey;
  // null for a terminator.
  amount: number | null;
  label: string | null;
  created_at: string;
  one_month: Flag;
}

// `get_statement_window`.
export interface StatementWindow {
  bill_id: Id | null;
  paid_this_month: boolean;
  m1_amount: number | null;
  m2_amount: number | null;
}

// `set_statement_window`.
export interface StatementWindowWritten {
  account_id: Id;
  bill_id: Id;
  completed: boolean;
  entries: { month: MonthKey; amount: number | null }[];
}

// `toggle_bill_lock`: the new state as a JSON boolean (the stored column and
// the checklist's `is_locked` are 0/1 flags).
export interface BillLock {
  bill_id: Id;
  is_locked: boolean;
}

// `list_spending`, `create_spending`.
export interface SpendingEntry {
  id: Id;
  bill_id: Id;
  month: string;
  amount: number;
  label: string | null;
  recorded_at: string;
}

// `list_overrides`, `upsert_bill_override`: a seasonal amount for calendar
// month 1-12 of every year.
export interface MonthlyOverride {
  id: Id;
  bill_id: Id;
  month_number: number;
  amount: number;
  notes: string | null;
  updated_at: string;
}

// `list_scenarios` and the scenario writes.
export interface Scenario {
  id: Id;
  name: string;
  description: string | null;
  is_baseline: Flag;
  created_at: string;
  updated_at: string;
}

// `list_switches` and the switch writes.
export interface ScenarioSwitch {
  id: Id;
  from_scenario_id: Id | null;
  to_scenario_id: Id;
  switch_month: MonthKey;
  sandbox_session_id: Id | null;
  notes: string | null;
  created_at: string;
}

// `list_income_streams`, `list_scenario_income_streams` and the stream writes.
export interface IncomeStream {
  id: Id;
  scenario_id: Id;
  label: string;
  amount: number;
  frequency: IncomeFrequency;
  start_month: MonthKey;
  end_month: MonthKey | null;
  deposit_account_id: Id | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
  sandbox_session_id: Id | null;
  applied_from_sandbox_id: Id | null;
  escalation_rate: number | null;
  raise_month: number | null;
}

// The stream object answered by `create_income_stream` and
// `update_income_stream`.
export type IncomeStreamWritten = Pick<
  IncomeStream,
  'id' | 'scenario_id' | 'label' | 'amount' | 'frequency' | 'start_month' | 'end_month' | 'deposit_account_id' | 'notes' |
  'created_at'
>;

// `list_adjustments` (rows of every layer).
export interface IncomeAdjustment {
  id: Id;
  income_stream_id: Id;
  effective_month: MonthKey;
  new_amount: number | null;
  label: string | null;
  sandbox_session_id: Id | null;
  created_at: string;
  // The paychecks of a weekly (its Fridays) or biweekly (2) stream in the
  // effective month, as the forecast counts them; null for other streams.
  paychecks: number | null;
}

// The adjustment answered by `create_income_adjustment` and
// `update_income_adjustment`: its row, without the count of paychecks the
// list works out.
export type IncomeAdjustmentWritten = Omit<IncomeAdjustment, 'paychecks'>;

export interface OneTimeIncome {
  id: Id;
  label: string;
  amount: number;
  planned_month: MonthKey;
  deposit_account_id: Id | null;
  sandbox_session_id: Id | null;
  notes: string | null;
  created_at: string;
  is_milestone: Flag;
}

export interface OneTimeExpense {
  id: Id;
  label: string;
  amount: number;
  planned_month: MonthKey;
  pay_from_account_id: Id | null;
  sandbox_session_id: Id | null;
  notes: string | null;
  created_at: string;
  is_milestone: Flag;
}

export interface OneTimeTransfer {
  id: Id;
  label: string;
  amount: number;
  planned_month: MonthKey;
  from_account_id: Id | null;
  to_account_id: Id | null;
  sandbox_session_id: Id | null;
  notes: string | null;
  created_at: string;
}

// `list_milestones` holds live milestones (`sandbox_session_id` null) and
// those of what-if sandboxes alike.
export interface Milestone {
  id: Id;
  label: string;
  planned_month: MonthKey;
  planned_date: string | null;
  sandbox_session_id: Id | null;
  emoji: string | null;
  notes: string | null;
  created_at: string;
}

// `mark_complete`.
export interface EventCompletion {
  id: Id;
  event_type: EventType;
  event_id: Id;
  month: MonthKey;
  completed_at: string;
}

// `list_sandboxes` and the sandbox writes.
export interface Sandbox {
  id: Id;
  label: string;
  notes: string | null;
  is_archived: Flag;
  created_at: string;
  updated_at: string;
  color: string | null;
}

// `list_sandbox_streams`.
export interface SandboxStream {
  id: Id;
  label: string;
  amount: number;
  frequency: IncomeFrequency;
  start_month: MonthKey;
  end_month: MonthKey | null;
  deposit_account_id: Id | null;
  sandbox_session_id: Id;
  escalation_rate: number | null;
}

// `list_sandbox_bills`.
export interface SandboxBill {
  id: Id;
  label: string;
  default_amount: number;
  frequency: BillFrequency;
  start_month: MonthKey;
  end_month: MonthKey | null;
  pay_from_account_id: Id | null;
  category: string | null;
  sandbox_session_id: Id;
}

// `list_sandbox_cutoffs`: a live stream stopped from `effective_month` on.
export interface SandboxCutoff {
  id: Id;
  income_stream_id: Id;
  effective_month: MonthKey;
  sandbox_session_id: Id;
}

// `create_sandbox_cutoff`.
export interface SandboxCutoffWritten {
  income_stream_id: Id;
  cutoff_month: MonthKey;
  sandbox_session_id: Id;
}

// `list_sandbox_bill_stops`: a bill stopped from `effective_month` on.
export interface SandboxBillStop {
  id: Id;
  bill_id: Id;
  effective_month: MonthKey;
  sandbox_session_id: Id;
}

// `create_sandbox_bill_stop`.
export interface SandboxBillStopWritten {
  bill_id: Id;
  stop_month: MonthKey;
  sandbox_session_id: Id;
}

// The plan object of `strategy_preview` and `strategy_apply`.
export interface StrategyPlan {
  attack_order: {
    acct_id: Id;
    name: string;
    balance: number | null;
    min_payment: number | null;
    // Annual rate as a fraction.
    apr: number | null;
    // "YYYY-MM-DD" or null when not paid off within the horizon.
    payoff_month: string | null;
  }[];
  debt_free_month: string | null;
  total_interest: number | null;
  monthly_budget: number | null;
  // `one_month`: the amount holds for that month alone (beside a row of the
  // person's there), not from it on.
  schedule_entries: { bill_id: Id; effective_month: MonthKey; amount: number | null; label: string | null; one_month?: boolean }[];
  // The months a card is not paid its share, by card and reason (see
  // `OffBudgetReason`); empty when every card is paid its share every month.
  off_budget?: { acct_id: Id; name: string; reason: OffBudgetReason; months: MonthKey[] }[];
}

// Why a card's payment bill cannot carry its share of the plan in a month.
export type OffBudgetReason =
  | 'not_due' | 'not_started' | 'ended' | 'set_by_you' | 'already_paid' | 'envelope_spent' | 'others_pay_more'
  | 'unsettled';

// `get_strategy_config`: the applied plan's settings, or null.
export interface StrategyConfig {
  attack_order: unknown;
  monthly_budget: number | null;
  applied_at: string;
  debt_free_month: string | null;
}

// A chart series row and the chart with its series (`create_chart`,
// `update_chart`, `add_chart_series`).
export interface ChartSeries {
  id: Id;
  chart_id: Id;
  series_type: SeriesType;
  source_id: Id | null;
  label_override: string | null;
  color_hex: string | null;
  show_sandbox_overlay: Flag;
  sort_order: number;
}

export interface Chart {
  id: Id;
  label: string;
  chart_type: ChartType;
  date_range_months: number | null;
  is_default: Flag;
  sandbox_session_id: Id | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
  series: ChartSeries[];
}

// The projection document of `project`.
export interface ProjectedOneTimeIncome {
  id: Id;
  label: string | null;
  amount: number | null;
  deposit_account_id: Id | null;
  planned_month: MonthKey;
}

export interface ProjectedOneTimeExpense {
  id: Id;
  label: string | null;
  amount: number | null;
  pay_from_account_id: Id | null;
  planned_month: MonthKey;
}

export interface ProjectedOneTimeTransfer {
  id: Id;
  label: string | null;
  amount: number | null;
  from_account_id: Id | null;
  to_account_id: Id | null;
  planned_month: MonthKey;
}

// One month of the projection. Amount maps are keyed by the id as text.
export interface ProjectionMonth {
  month: MonthKey;
  // Every active account's closing balance; cards and lines of credit owing
  // money are negative.
  account_balances: Record<string, number | null>;
  active_scenario_id: Id | null;
  active_scenario_name: string | null;
  // Amount applied to each bill that month, by bill id.
  // By bill id; a request may ask for fewer bills (`BillsApplied`).
  bills_applied: Record<string, number | null>;
  // Amount applied from each income stream that month, by stream id.
  income_applied: Record<string, number | null>;
  net_worth: number | null;
  one_time_income: ProjectedOneTimeIncome[];
  one_time_expenses: ProjectedOneTimeExpense[];
  one_time_transfers: ProjectedOneTimeTransfer[];
  total_income: number | null;
  total_expenses: number | null;
}

export interface ProjectionChartSeries {
  label: string;
  data: { month: MonthKey; value: number | null }[];
  [key: string]: unknown;
}

// Which bills a projection's months list in `bills_applied`, the `project`
// request key of the same name: every bill the month charged (the key
// absent), only the bills that pay into a credit card or a line of credit,
// or none.
export const billsAppliedForms = ['all', 'debt_payments', 'none'] as const;
export type BillsApplied = (typeof billsAppliedForms)[number];

export interface Projection {
  start_month: MonthKey;
  end_month: MonthKey;
  sandbox_id: Id | null;
  generated_at: string | null;
  // Id (as text) to name.
  accounts: Record<string, string>;
  // The active accounts in the order in which an item without an account of
  // its own takes them: the first is the one it uses, and once an account
  // is gone the next after it.
  fallback_account_ids: Id[];
  scenarios: Record<string, string>;
  // Keyed by "YYYY-MM-01", in month order.
  months: Record<MonthKey, ProjectionMonth>;
  // Always empty from today's back end; kept because the Dashboard prefers a
  // "Net worth" entry when one is present.
  chart_series: ProjectionChartSeries[];
}

// The month checklist document of `this_month`.
export interface ChecklistSpendingEntry {
  id: Id;
  bill_id: Id;
  amount: number | null;
  label: string | null;
}

export interface ChecklistBill {
  id: Id;
  label: string;
  category: string | null;
  default_amount: number | null;
  // The amount due that month.
  display_amount: number | null;
  // False for a ticked payment into a card or a credit line whose tick kept
  // no figure (an earlier version's): `display_amount` is then no figure of it.
  amount_kept: boolean;
  frequency: BillFrequency;
  start_month: MonthKey;
  end_month: MonthKey | null;
  pay_from_account_id: Id | null;
  pay_to_account_id: Id | null;
  is_seasonal: Flag;
  is_envelope: Flag;
  is_auto_generated: Flag;
  is_locked: Flag;
  escalation_rate: number | null;
  completed: boolean;
  completion_id: Id | null;
  // Envelope bills only.
  spending_entries?: ChecklistSpendingEntry[];
  spent_amount?: number | null;
  remaining_amount?: number | null;
  // The bill's own amount for the month (a scheduled change or a one-month
  // amount included), which the spending is measured against.
  budget_amount?: number | null;
}

export interface ChecklistIncome {
  // For a weekly or biweekly paycheck: stream id × 10 + the paycheck's number,
  // ticked as a 'paycheck' (the same id as another stream's own).
  id: Id;
  label: string;
  amount: number | null;
  frequency: IncomeFrequency;
  start_month: MonthKey;
  deposit_account_id: Id | null;
  completed: boolean;
  completion_id: Id | null;
  original_stream_id?: Id;
  monthly_amount?: number | null;
}

export interface ChecklistOneTimeIncome {
  id: Id;
  label: string | null;
  amount: number | null;
  deposit_account_id: Id | null;
  completed: boolean;
  completion_id: Id | null;
}

export interface ChecklistOneTimeExpense {
  id: Id;
  label: string | null;
  amount: number | null;
  pay_from_account_id: Id | null;
  completed: boolean;
  completion_id: Id | null;
}

export interface ChecklistTransfer {
  id: Id;
  label: string | null;
  amount: number | null;
  from_account_id: Id | null;
  to_account_id: Id | null;
  completed: boolean;
  completion_id: Id | null;
}

export interface ThisMonth {
  month: MonthKey;
  bills: ChecklistBill[];
  income_streams: ChecklistIncome[];
  one_time_income: ChecklistOneTimeIncome[];
  one_time_expenses: ChecklistOneTimeExpense[];
  one_time_transfers: ChecklistTransfer[];
}

// A list answer that is not a list (a back end answering something else)
// counts as an empty list.
export function asList<T>(answer: readonly T[] | null | undefined): T[] {
  return Array.isArray(answer) ? (answer as T[]) : [];
}
