// Whole answer rows for tests: the stored defaults of each table with the
// fields a test cares about laid over them, so a table of cases names only
// what it varies.
import type {
  Account, Bill, IncomeStream, Milestone, Projection, ProjectionMonth, Sandbox, Scenario, ScheduleEntry, Settings,
} from '../answers';

const day = '2026-01-01';

export function makeSettings(over: Partial<Settings> = {}): Settings {
  return { id: 1, birth_year: null, projection_end_year: 2066, default_account_id: null, created_at: day, updated_at: day, ...over };
}

export function makeAccount(over: Partial<Account> & Pick<Account, 'id'>): Account {
  return {
    name: `Account ${over.id}`, type: 'checking', current_balance: 0, credit_limit: null, balance_updated_at: day,
    is_active: 1, sort_order: 0, notes: null, cc_closing_day: null, cc_payment_day: null, cc_payment_account_id: null,
    cc_is_autopay: 0, cc_payment_type: 'full', cc_fixed_amount: null, loc_payment_type: null, created_at: day,
    updated_at: day, interest_rate: null, cc_monthly_payment: null, ...over,
  };
}

export function makeBill(over: Partial<Bill> & Pick<Bill, 'id'>): Bill {
  const defaultAmount = over.default_amount ?? 100;
  return {
    label: `Bill ${over.id}`, category: null, default_amount: defaultAmount, frequency: 'monthly', start_month: day,
    end_month: null, is_seasonal: 0, pay_from_account_id: null, is_active: 1, sort_order: 0, loan_is_amortized: 0,
    loan_original_principal: null, loan_annual_rate: null, loan_term_months: null, loan_origination_date: null,
    notes: null, created_at: day, updated_at: day, is_auto_generated: 0, auto_source_account_id: null,
    is_user_edited: 0, escalation_rate: null, raise_month: null, is_locked: 0, pay_to_account_id: null,
    is_envelope: 0, sandbox_session_id: null, applied_from_sandbox_id: null, parent_account_id: null,
    display_amount: defaultAmount, ...over,
  };
}

export function makeScenario(over: Partial<Scenario> & Pick<Scenario, 'id'>): Scenario {
  return { name: `Scenario ${over.id}`, description: null, is_baseline: 0, created_at: day, updated_at: day, ...over };
}

export function makeStream(over: Partial<IncomeStream> & Pick<IncomeStream, 'id'>): IncomeStream {
  return {
    scenario_id: 1, label: `Stream ${over.id}`, amount: 1000, frequency: 'monthly', start_month: day, end_month: null,
    deposit_account_id: null, notes: null, created_at: day, updated_at: day, sandbox_session_id: null,
    applied_from_sandbox_id: null, escalation_rate: null, raise_month: null, ...over,
  };
}

export function makeScheduleEntry(over: Partial<ScheduleEntry> & Pick<ScheduleEntry, 'id' | 'bill_id'>): ScheduleEntry {
  return {
    effective_month: day, amount: 0, label: null, created_at: day, sandbox_session_id: null, is_terminator: 0,
    source: 'user', one_month: 0, ...over,
  };
}

export function makeMilestone(over: Partial<Milestone> & Pick<Milestone, 'id'>): Milestone {
  return {
    label: `Milestone ${over.id}`, planned_month: day, planned_date: null, sandbox_session_id: null, emoji: null,
    notes: null, created_at: day, ...over,
  };
}

export function makeSandbox(over: Partial<Sandbox> & Pick<Sandbox, 'id'>): Sandbox {
  return { label: `Sandbox ${over.id}`, notes: null, is_archived: 0, created_at: day, updated_at: day, color: null, ...over };
}

export function makeProjectionMonth(month: string, over: Partial<ProjectionMonth> = {}): ProjectionMonth {
  return {
    month, account_balances: {}, active_scenario_id: null, active_scenario_name: null, bills_applied: {},
    income_applied: {}, net_worth: 0, one_time_income: [], one_time_expenses: [], one_time_transfers: [],
    total_income: 0, total_expenses: 0, ...over,
  };
}

// A projection over the given months (each with the fields given for it).
export function makeProjection(months: Record<string, Partial<ProjectionMonth>>, over: Partial<Projection> = {}): Projection {
  const keys = Object.keys(months).sort();
  const doc: Projection['months'] = {};
  for (const k of keys) doc[k] = makeProjectionMonth(k, months[k]);
  return {
    start_month: keys[0] ?? day, end_month: keys[keys.length - 1] ?? day, sandbox_id: null, generated_at: null, fallback_account_ids: [],
    accounts: {}, scenarios: {}, months: doc, chart_series: [], ...over,
  };
}
