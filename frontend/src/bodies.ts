// The request body of each command that takes one: its keys, their kinds,
// which are required and which may be null. Generated from the operation
// table (operations.json); app/operations_test.cpp checks it is that table.
export interface Bodies {
  update_settings: {
    projection_end_year?: number;
    birth_year?: number | null;
    default_account_id?: number | null;
  };
  create_account: {
    name: string;
    type?: string | null;
    current_balance?: number | null;
    credit_limit?: number | null;
    interest_rate?: number | null;
    cc_monthly_payment?: number | null;
    is_active?: number | null;
    sort_order?: number | null;
    notes?: string | null;
    cc_closing_day?: number | null;
    cc_payment_day?: number | null;
    cc_payment_account_id?: number | null;
    cc_is_autopay?: number | null;
    cc_payment_type?: string | null;
    cc_fixed_amount?: number | null;
    loc_payment_type?: string | null;
  };
  update_account: {
    name?: string;
    type?: string;
    current_balance?: number;
    credit_limit?: number | null;
    interest_rate?: number | null;
    cc_monthly_payment?: number | null;
    is_active?: number;
    sort_order?: number;
    notes?: string | null;
    cc_closing_day?: number | null;
    cc_payment_day?: number | null;
    cc_payment_account_id?: number | null;
    cc_is_autopay?: number;
    cc_payment_type?: string;
    cc_fixed_amount?: number | null;
    loc_payment_type?: string | null;
    confirm_wipe_schedule?: boolean | null;
  };
  update_balance: {
    posted_balance?: number | null;
    current_balance?: number;
    pending_amount?: number | null;
  };
  create_scenario: {
    name: string;
    description?: string | null;
    is_baseline?: number | null;
  };
  update_scenario: {
    name?: string;
    description?: string | null;
    is_baseline?: number;
  };
  create_income_stream: {
    scenario_id: number;
    label: string;
    amount: number;
    frequency?: string | null;
    start_month: string;
    end_month?: string | null;
    deposit_account_id?: number | null;
    notes?: string | null;
  };
  update_income_stream: {
    label?: string;
    amount?: number;
    frequency?: string;
    start_month?: string;
    end_month?: string | null;
    deposit_account_id?: number | null;
    notes?: string | null;
  };
  create_income_adjustment: {
    income_stream_id: number;
    effective_month: string;
    new_amount: number;
    label?: string | null;
    sandbox_session_id?: number | null;
  };
  update_income_adjustment: {
    effective_month?: string;
    new_amount?: number;
    label?: string | null;
  };
  create_scenario_switch: {
    from_scenario_id?: number | null;
    to_scenario_id: number;
    switch_month: string;
    notes?: string | null;
    sandbox_session_id?: number | null;
  };
  update_scenario_switch: {
    from_scenario_id?: number | null;
    to_scenario_id?: number;
    switch_month?: string;
    notes?: string | null;
  };
  create_bill: {
    label: string;
    category?: string | null;
    default_amount: number;
    frequency?: string | null;
    start_month: string;
    end_month?: string | null;
    is_seasonal?: number | null;
    pay_from_account_id?: number | null;
    pay_to_account_id?: number | null;
    is_active?: number | null;
    sort_order?: number | null;
    loan_is_amortized?: number | null;
    loan_original_principal?: number | null;
    loan_annual_rate?: number | null;
    loan_term_months?: number | null;
    loan_origination_date?: string | null;
    escalation_rate?: number | null;
    is_envelope?: number | null;
    notes?: string | null;
  };
  update_bill: {
    label?: string;
    category?: string | null;
    default_amount?: number;
    frequency?: string;
    start_month?: string;
    end_month?: string | null;
    is_seasonal?: number;
    pay_from_account_id?: number | null;
    pay_to_account_id?: number | null;
    is_active?: number;
    sort_order?: number;
    loan_is_amortized?: number;
    loan_original_principal?: number | null;
    loan_annual_rate?: number | null;
    loan_term_months?: number | null;
    loan_origination_date?: string | null;
    escalation_rate?: number | null;
    is_envelope?: number;
    notes?: string | null;
  };
  set_statement_window: {
    paid_this_month?: boolean | null;
    m1_amount?: number | null;
    m2_amount?: number | null;
  };
  create_spending: {
    month: string;
    amount: number;
    label?: string | null;
  };
  upsert_bill_override: {
    amount: number;
    notes?: string | null;
  };
  create_one_time_income: {
    label: string;
    amount: number;
    planned_month: string;
    deposit_account_id?: number | null;
    notes?: string | null;
    is_milestone?: number | null;
    sandbox_session_id?: number | null;
  };
  update_one_time_income: {
    label?: string;
    amount?: number;
    planned_month?: string;
    deposit_account_id?: number | null;
    notes?: string | null;
    is_milestone?: number;
  };
  create_one_time_expense: {
    label: string;
    amount: number;
    planned_month: string;
    pay_from_account_id?: number | null;
    notes?: string | null;
    is_milestone?: number | null;
    sandbox_session_id?: number | null;
  };
  update_one_time_expense: {
    label?: string;
    amount?: number;
    planned_month?: string;
    pay_from_account_id?: number | null;
    notes?: string | null;
    is_milestone?: number;
  };
  create_one_time_transfer: {
    label: string;
    amount: number;
    planned_month: string;
    from_account_id?: number | null;
    to_account_id?: number | null;
    notes?: string | null;
    sandbox_session_id?: number | null;
    is_milestone?: number | null;
  };
  update_one_time_transfer: {
    label?: string;
    amount?: number;
    planned_month?: string;
    from_account_id?: number | null;
    to_account_id?: number | null;
    notes?: string | null;
  };
  create_milestone: {
    label: string;
    planned_month: string;
    planned_date?: string | null;
    sandbox_session_id?: number | null;
    emoji?: string | null;
    notes?: string | null;
  };
  update_milestone: {
    label?: string;
    planned_month?: string;
    planned_date?: string | null;
    sandbox_session_id?: number | null;
    emoji?: string | null;
    notes?: string | null;
  };
  create_sandbox: {
    label: string;
    notes?: string | null;
    is_archived?: number | null;
    color?: string | null;
  };
  update_sandbox: {
    label?: string;
    notes?: string | null;
    is_archived?: number;
    color?: string | null;
  };
  duplicate_sandbox: {
    label: string;
    notes?: string | null;
    is_archived?: number | null;
    color?: string | null;
  };
  create_sandbox_stream: {
    label: string;
    amount: number;
    frequency?: string | null;
    start_month: string;
    end_month?: string | null;
    deposit_account_id?: number | null;
    escalation_rate?: number | null;
  };
  update_sandbox_stream: {
    label?: string;
    amount?: number;
    frequency?: string;
    start_month?: string;
    end_month?: string | null;
    deposit_account_id?: number | null;
    escalation_rate?: number | null;
  };
  create_sandbox_cutoff: {
    income_stream_id: number;
    cutoff_month: string;
  };
  create_sandbox_bill_stop: {
    bill_id: number;
    stop_month: string;
  };
  create_sandbox_bill: {
    label: string;
    amount: number;
    frequency?: string | null;
    start_month: string;
    end_month?: string | null;
    pay_from_account_id?: number | null;
    category?: string | null;
  };
  update_sandbox_bill: {
    label?: string;
    amount?: number;
    frequency?: string;
    start_month?: string;
    end_month?: string | null;
    pay_from_account_id?: number | null;
    category?: string | null;
  };
  project: {
    start_month?: string | null;
    end_month?: string | null;
    sandbox_id?: number | null;
    bills_applied?: string | null;
  };
  create_bill_schedule: {
    amount: number | null;
    bill_id: number;
    effective_month: string;
    label?: string | null;
    replace_month_override?: boolean | null;
  };
  set_month_override: {
    bill_id: number;
    effective_month: string;
    amount: number;
    label?: string | null;
  };
  update_bill_schedule: {
    amount?: number;
    label?: string | null;
    effective_month?: string;
  };
  create_chart: {
    series?: unknown[] | null;
    label: string;
    chart_type?: string | null;
    date_range_months?: number | null;
    is_default?: number | null;
    sandbox_session_id?: number | null;
    notes?: string | null;
  };
  update_chart: {
    label?: string;
    chart_type?: string;
    date_range_months?: number | null;
    is_default?: number;
    sandbox_session_id?: number | null;
    notes?: string | null;
  };
  add_chart_series: {
    series_type: string;
    source_id?: number | null;
    label_override?: string | null;
    color_hex?: string | null;
    show_sandbox_overlay?: number | null;
    sort_order?: number | null;
  };
  strategy_preview: {
    attack_order: unknown[];
    monthly_budget?: number | null;
  };
  strategy_apply: {
    attack_order: unknown[];
    monthly_budget?: number | null;
  };
  cc_set_mode: {
    mode: string;
    fixed_amount?: number | null;
    confirm_wipe_schedule?: boolean | null;
  };
}
