import { describe, expect, it } from 'vitest';
import { makeApiError } from '../api';
import { plainError } from './errors';

// What a person reads for each kind of refusal: never a command name, an
// "invalid:"/"sqlite:" marker, a stored field name or the engine's text.
describe('a refusal in plain words', () => {
  it.each([
    ['create_bill: invalid: amount must be non-negative', "The amount can't be negative."],
    [
      'create_sandbox_bill: sqlite: CHECK constraint failed: frequency IN (\'monthly\', \'bimonthly\')',
      "That frequency can't be used here.",
    ],
    ['update_bill: sqlite: FOREIGN KEY constraint failed', 'An account or item this refers to no longer exists. Choose it again and save.'],
    ['update_bill: invalid: bill 12 not found', 'This bill no longer exists — it may have been deleted. Close this form and try again.'],
    [
      'update_one_time_income: invalid: one_time_income 3 not found',
      'This income event no longer exists — it may have been deleted. Close this form and try again.',
    ],
    ['label required', 'Enter a label.'],
    ['update_balance: current_balance required', 'Enter a balance.'],
    ['update_settings: invalid: projection_end_year cannot be in the past', 'The end year must be after this year.'],
    ['update_settings: invalid: projection_end_year cannot exceed 2126', 'The end year can be 2126 at the latest.'],
    ['create_bill: invalid: frequency must be one of ["monthly", "annual"]', "That frequency can't be used here."],
    ['create_bill: invalid: bad month: 2026-13', "That month isn't a month the forecast can use."],
    [
      "strategy_preview: invalid: monthly budget $10.00 is below the cards' combined minimum payments $55.00",
      "Monthly budget $10.00 is below the cards' combined minimum payments $55.00.",
    ],

    ['update_account: sqlite: disk I/O error', 'Tillora could not read or write its data file. Nothing was changed.'],
    ['update_settings: invalid: default_account_id names a savings account', 'Default account names a savings account.'],
    ['load projection: sqlite: disk I/O error', 'Tillora could not read or write its data file. Nothing was changed.'],
    ['cc_set_mode: mode is required', 'Enter a mode.'],
    ['default_amount must be between -1,000,000,000,000 and 1,000,000,000,000',
      'Enter an amount between -1,000,000,000,000 and 1,000,000,000,000.'],
    ['loan_term_months must be a whole number', 'Enter the term as a whole number.'],
    ['projection_end_year must be a whole year', 'Enter the end year as a whole year.'],
    ['update_account: invalid: fixed payment amount must be non-negative', "The fixed payment amount can't be negative."],
    ['update_account: invalid: interest rate cannot be negative', "The interest rate can't be negative."],
    ['fixed_amount must be non-negative', "The fixed payment can't be negative."],
    ['update_bill: invalid: end month cannot be before the start month', 'End month cannot be before the start month.'],
    [
      'create_sandbox_bill: invalid: bill frequency must be one of ["monthly", "bimonthly", "quarterly", "semiannual", "annual"]',
      "That frequency can't be used here.",
    ],
    ['update_milestone: label required', 'Enter a label.'],
    ['Failed to fetch', "Tillora's back end could not be reached. Nothing was saved."],
  ])('%s', (text, plain) => {
    expect(plainError(makeApiError(text))).toBe(plain);
  });

  it('a plain text already in words is kept', () => {
    expect(plainError(new Error('Enter a valid amount'))).toBe('Enter a valid amount.');
  });
});
