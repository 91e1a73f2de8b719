-- Sample rows of a current file: live rows, rows of two sandboxes, an
-- inactive account and bill, stale legacy amount rows that a current read
-- must ignore, and the odd stored values the readers must cope with.
INSERT INTO sandbox_sessions (id, label) VALUES (1, 'Retire 2029'), (2, 'Other layer');

INSERT INTO accounts (id, name, type, current_balance, credit_limit, is_active, cc_closing_day, cc_payment_day,
                      cc_payment_account_id, cc_is_autopay, cc_payment_type, cc_fixed_amount, loc_payment_type,
                      interest_rate, cc_monthly_payment) VALUES
  (1, 'Checking', 'checking', 1000.5, NULL, 1, NULL, NULL, NULL, 0, 'full', NULL, NULL, NULL, NULL),
  (2, 'Visa', 'credit_card', 250, 5000, 1, 20, 15, 1, 2, 'minimum', NULL, NULL, 0.199, 35),
  (3, 'Old savings', 'savings', 10, NULL, 0, NULL, NULL, NULL, 0, 'full', NULL, NULL, NULL, NULL),
  (4, 'HELOC', 'line_of_credit', 1200, 20000, 1, NULL, NULL, NULL, 0, 'full', NULL, 'interest_only', 0.08, NULL),
  (5, 'Brokerage', 'investment', 5000, NULL, 2, NULL, NULL, NULL, 0, 'full', NULL, NULL, 0.05, NULL);

INSERT INTO scenarios (id, name, description, is_baseline) VALUES (2, 'Retirement', NULL, 0);

INSERT INTO income_streams (id, scenario_id, label, amount, frequency, start_month, end_month, deposit_account_id,
                            escalation_rate, raise_month, sandbox_session_id) VALUES
  (1, 1, 'Salary', 2500, 'biweekly', '2024-01-01', NULL, 1, 0.03, 4, NULL),
  (2, 2, 'Pension', 1800, 'monthly', '2029-06-01', '2049-12-01', 1, NULL, 13, NULL),
  (3, 1, 'Side gig', 300, 'monthly', '2025-01-01', NULL, 1, NULL, NULL, 1),
  (4, 1, 'Other layer gig', 100, 'monthly', '2025-01-01', NULL, 1, NULL, NULL, 2);

INSERT INTO bills (id, label, category, default_amount, frequency, start_month, end_month, is_seasonal,
                   pay_from_account_id, is_active, loan_is_amortized, loan_original_principal, loan_annual_rate,
                   loan_term_months, loan_origination_date, is_auto_generated, auto_source_account_id,
                   escalation_rate, raise_month, is_locked, pay_to_account_id, is_envelope, sandbox_session_id,
                   parent_account_id) VALUES
  (1, 'Rent', 'Housing', 1500, 'monthly', '2024-01-01', NULL, 1, 1, 1, 0, NULL, NULL, NULL, NULL, 0, NULL,
   0.02, 0, 0, NULL, 0, NULL, NULL),
  (2, 'Visa payment', NULL, 0, 'monthly', '2024-01-01', NULL, 0, 1, 1, 0, NULL, NULL, NULL, NULL, 0, 2,
   NULL, NULL, 0, 2, 0, NULL, 2),
  (3, 'Groceries', 'Food', 600, 'monthly', '2024-01-01', NULL, 0, 1, 1, 0, NULL, NULL, NULL, NULL, 0, NULL,
   NULL, NULL, 1, NULL, 1, NULL, NULL),
  (4, 'Gym', NULL, 40, 'monthly', '2024-01-01', NULL, 0, 1, 0, 0, NULL, NULL, NULL, NULL, 0, NULL,
   NULL, NULL, 0, NULL, 0, NULL, NULL),
  (5, 'Car loan', NULL, 350, 'monthly', '2023-04-01', '2028-02-01', 0, 1, 1, 1, 20000, 0.0675, 60, '2023-03-15',
   0, NULL, NULL, 7, 0, NULL, 0, NULL, NULL),
  (6, 'Layer bill', NULL, 75, 'monthly', '2025-01-01', NULL, 0, 1, 1, 0, NULL, NULL, NULL, NULL, 0, NULL,
   NULL, NULL, 0, NULL, 0, 1, NULL),
  (7, 'Other layer bill', NULL, 80, 'monthly', '2025-01-01', NULL, 0, 1, 1, 0, NULL, NULL, NULL, NULL, 0, NULL,
   NULL, NULL, 0, NULL, 0, 2, NULL),
  (8, 'Insurance', 'Insurance', 1200, 'annual', '2024-03-01', NULL, 0, 1, 1, 0, NULL, NULL, NULL, NULL, 0, NULL,
   NULL, NULL, 2, NULL, 0, NULL, NULL);

INSERT INTO amount_changes (id, item_type, item_id, effective_month, kind, value, one_month, source,
                            sandbox_session_id) VALUES
  (1, 'income', 1, '2025-01-01', 'set', 2600, 0, 'user', NULL),
  (2, 'income', 1, '2026-01-01', 'percent', 5, 0, 'user', NULL),
  (3, 'income', 3, '2025-06-01', 'set', 350, 0, 'user', 1),
  (4, 'income', 4, '2025-06-01', 'set', 999, 0, 'user', 2),
  (5, 'bill', 1, '2025-01-01', 'set', 1550, 0, 'user', NULL),
  (6, 'bill', 1, '2025-01-01', 'set', 1700, 1, 'user', NULL),
  (7, 'bill', 1, '2025-03-01', 'resume', NULL, 0, 'system', NULL),
  (8, 'bill', 2, '2025-02-01', 'set', 200, 1, 'statement', NULL),
  (9, 'bill', 5, '2026-01-01', 'ends', NULL, 0, 'user', NULL),
  (10, 'bill', 6, '2025-05-01', 'set', 80, 0, 'user', 1),
  (11, 'bill', 7, '2025-05-01', 'set', 90, 0, 'user', 2),
  (12, 'bill', 1, '2025-06-01', 'set', 1600, 0, 'user', 1),
  (13, 'bill', 6, '2025-08-01', 'ends', NULL, 0, 'user', 1);

-- Stale rows of the legacy amount tables: a file that has amount_changes never reads them.
INSERT INTO income_adjustments (id, income_stream_id, effective_month, new_amount, label)
  VALUES (1, 1, '2025-01-01', 1, 'stale');
INSERT INTO bill_amount_schedule (id, bill_id, effective_month, amount, label, is_terminator, source)
  VALUES (1, 1, '2025-01-01', 2, 'stale', 0, 'user');

INSERT INTO monthly_overrides (bill_id, month_number, amount) VALUES (1, 7, 1450), (1, 12, 1550.5), (8, 3, 1250);

INSERT INTO scenario_switches (id, from_scenario_id, to_scenario_id, switch_month, sandbox_session_id) VALUES
  (1, NULL, 2, '2029-06-01', NULL),
  (2, 1, 2, '2028-01-01', 1),
  (3, 2, 1, '2031-01-01', 2);

INSERT INTO event_completions (id, event_type, event_id, month) VALUES
  (1, 'bill', 1, '2025-01-01'),
  (2, 'paycheck', 11, '2025-01-01'),
  (3, 'one_time_transfer', 1, '2025-02-01'),
  (4, 'bill', 2, '2025-01-15');

INSERT INTO one_time_income (id, label, amount, planned_month, deposit_account_id, sandbox_session_id) VALUES
  (1, 'Bonus', 5000, '2025-03-01', 1, NULL),
  (2, 'Layer windfall', 700, '2026-01-01', NULL, 1);
INSERT INTO one_time_expenses (id, label, amount, planned_month, pay_from_account_id, sandbox_session_id) VALUES
  (1, 'Trip', 3000, '2025-07-15', NULL, NULL),
  (2, 'Other layer trip', 100, '2025-07-01', 1, 2);
INSERT INTO one_time_transfers (id, label, amount, planned_month, from_account_id, to_account_id,
                                sandbox_session_id) VALUES
  (1, 'To brokerage', 1000, '2025-02-01', 1, 5, NULL),
  (2, 'Layer transfer', 50, '2025-02-01', 1, 4, 1);

UPDATE user_settings SET default_account_id = 1, projection_end_year = 2065 WHERE id = 1;

INSERT INTO spending_entries (id, bill_id, month, amount, label, recorded_at) VALUES
  (1, 3, '2025-05-01', 120.25, 'Market', '2025-05-20 10:00:00'),
  (2, 3, '2025-06-01', 50, NULL, '2025-06-02 10:00:00'),
  (3, 3, '2025-05-01', 80, NULL, '2025-05-02 10:00:00');
