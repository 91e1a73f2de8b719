import { describe, expect, it } from 'vitest';
import { makeApiError } from '../api';
import { plainError } from './errors';

// What a person reads for each kind of refusal: never a command name, an
// "invalid:"/"sqlite:" marker, a stored field name or the engine's text.
// Each row is an error as the back end sends it: its reason and the message
// of the layer where it arose (the detail, for the log, is not read).
describe('a refusal in plain words', () => {
  it.each([
    ['invalid', 'amount must be non-negative', "The amount can't be negative."],
    ['database', "CHECK constraint failed: frequency IN ('monthly', 'bimonthly')", "That frequency can't be used here."],
    ['database', 'FOREIGN KEY constraint failed', 'An account or item this refers to no longer exists. Choose it again and save.'],
    ['invalid', 'bill 12 not found', 'This bill no longer exists — it may have been deleted. Close this form and try again.'],
    [
      'invalid',
      'one_time_income 3 not found',
      'This income event no longer exists — it may have been deleted. Close this form and try again.',
    ],
    ['refused', 'label required', 'Enter a label.'],
    ['refused', 'current_balance required', 'Enter a balance.'],
    ['invalid', 'projection_end_year cannot be in the past', 'The end year must be after this year.'],
    ['invalid', 'projection_end_year cannot exceed 2126', 'The end year can be 2126 at the latest.'],
    ['invalid', 'frequency must be one of ["monthly", "annual"]', "That frequency can't be used here."],
    ['invalid', 'bad month: 2026-13', "That month isn't a month the forecast can use."],
    ['refused', 'bad month: input is out of range', "That month isn't a month the forecast can use."],
    [
      'budget_below_minimum',
      "monthly budget $10.00 is below the cards' combined minimum payments $55.00",
      "Monthly budget $10.00 is below the cards' combined minimum payments $55.00.",
    ],
    ['database', 'disk I/O error', 'Tillora could not read or write its data file. Nothing was changed.'],
    ['invalid', 'default_account_id names a savings account', 'Default account names a savings account.'],
    ['refused', 'mode is required', 'Enter a mode.'],
    ['refused', 'default_amount must be between -1,000,000,000,000 and 1,000,000,000,000',
      'Enter an amount between -1,000,000,000,000 and 1,000,000,000,000.'],
    ['refused', 'loan_term_months must be a whole number', 'Enter the term as a whole number.'],
    ['refused', 'projection_end_year must be a whole year', 'Enter the end year as a whole year.'],
    ['invalid', 'fixed payment amount must be non-negative', "The fixed payment amount can't be negative."],
    ['invalid', 'interest rate cannot be negative', "The interest rate can't be negative."],
    ['refused', 'fixed_amount must be non-negative', "The fixed payment can't be negative."],
    ['invalid', 'end month cannot be before the start month', 'End month cannot be before the start month.'],
    [
      'invalid',
      'bill frequency must be one of ["monthly", "bimonthly", "quarterly", "semiannual", "annual"]',
      "That frequency can't be used here.",
    ],
  ])('%s: %s', (reason, message, plain) => {
    // The detail quotes words of other rules; only the reason and the message count.
    const error = makeApiError(`cmd: sqlite: ${message} label required`, 'error', reason, message);
    expect(plainError(error)).toBe(plain);
  });

  it('a failure that never reached the back end, and a plain text already in words', () => {
    expect(plainError(new TypeError('Failed to fetch'))).toBe("Tillora's back end could not be reached. Nothing was saved.");
    expect(plainError(makeApiError('Failed to fetch'))).toBe("Tillora's back end could not be reached. Nothing was saved.");
    expect(plainError(new Error('Enter a valid amount'))).toBe('Enter a valid amount.');
  });
});
