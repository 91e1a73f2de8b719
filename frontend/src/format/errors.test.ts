import { describe, expect, it } from 'vitest';
import { makeApiError, partsOf } from '../api';
import { ownMessage, plainError } from './errors';

// An error as the back end sends it: the object's keys beside code and
// detail. The detail and the message quote words of other rules on purpose:
// only the rule and its data may decide the words.
function refusal(object: Record<string, unknown>) {
  return makeApiError('cmd: invalid: label required; bill 3 not found', 'error', partsOf({ message: 'label required', ...object }));
}

const NOT_FOUND = 'no longer exists — it may have been deleted. Close this form and try again.';

describe('a refusal in plain words, by its rule', () => {
  it.each([
    ['not_found', { reason: 'invalid', rule: 'not_found', field: 'bill' }, `This bill ${NOT_FOUND}`],
    ['not_found', { reason: 'invalid', rule: 'not_found', field: 'one_time_income' }, `This income event ${NOT_FOUND}`],
    ['not_found', { reason: 'invalid', rule: 'not_found', field: 'sandbox_session' }, `This sandbox ${NOT_FOUND}`],
    ['not_found', { reason: 'invalid', rule: 'not_found', field: 'bill_schedule_entry' }, `This bill schedule entry ${NOT_FOUND}`],
    ['required', { reason: 'refused', rule: 'required', field: 'label' }, 'Enter a label.'],
    ['required', { reason: 'refused', rule: 'required', field: 'current_balance' }, 'Enter a balance.'],
    ['required', { reason: 'refused', rule: 'required', field: 'interest_rate' }, 'Enter an interest rate.'],
    ['required', { reason: 'refused', rule: 'required', field: 'mode' }, 'Enter a payment mode.'],
    ['required', { reason: 'refused', rule: 'required', field: 'attack_order' }, 'Enter an attack order.'],
    ['required', { reason: 'refused', rule: 'required', field: 'pay_from_account_id' }, 'Enter a paying account.'],
    ['required', { reason: 'refused', rule: 'required', field: 'scenario_id' }, 'Enter a scenario.'],
    ['required', { reason: 'refused', rule: 'required', field: 'toString' }, 'Enter a toString.'],
    ['not_one_of', { reason: 'invalid', rule: 'not_one_of', field: 'frequency' }, "That frequency can't be used here."],
    ['out_of_range', { reason: 'refused', rule: 'out_of_range', field: 'default_amount', low: -1e12, high: 1e12 },
      'Enter an amount between -1,000,000,000,000 and 1,000,000,000,000.'],
    ['out_of_range', { reason: 'refused', rule: 'out_of_range', field: 'interest_rate', low: 0, high: 10 },
      'Enter an interest rate between 0% and 1,000%.'],
    ['out_of_range', { reason: 'refused', rule: 'out_of_range', field: 'escalation_rate', low: 0, high: 10 },
      'Enter a yearly increase between 0% and 1,000%.'],
    ['out_of_range', { reason: 'refused', rule: 'out_of_range', field: 'loan_term_months', low: 1, high: 1e12 },
      'Enter a term between 1 and 1,000,000,000,000.'],
    ['not_whole_number', { reason: 'refused', rule: 'not_whole_number', field: 'loan_term_months' },
      'Enter the term as a whole number.'],
    ['not_whole_year', { reason: 'refused', rule: 'not_whole_year', field: 'projection_end_year' },
      'Enter the end year as a whole year.'],
    ['negative', { reason: 'invalid', rule: 'negative', field: 'amount' }, "The amount can't be negative."],
    ['negative', { reason: 'refused', rule: 'negative', field: 'fixed_amount' }, "The fixed payment can't be negative."],
    ['negative', { reason: 'invalid', rule: 'negative', field: 'interest_rate' }, "The interest rate can't be negative."],
    ['not_number', { reason: 'invalid', rule: 'not_number', field: 'amount' }, 'Enter the amount as a number.'],
    ['bad_month', { reason: 'refused', rule: 'bad_month' }, "That month isn't a month the forecast can use."],
    ['bad_month', { reason: 'invalid', rule: 'bad_month', field: 'start_month' }, "That month isn't a month the forecast can use."],
    ['too_early', { reason: 'invalid', rule: 'too_early', field: 'projection_end_year' }, 'The end year must be after this year.'],
    ['too_early', { reason: 'invalid', rule: 'too_early', field: 'end_month' }, "The end month can't be before the start month."],
    ['negative', { reason: 'invalid', rule: 'negative', field: 'm2_amount' }, "The statement amount can't be negative."],
    ['not_found', { reason: 'invalid', rule: 'not_found', field: 'one_time_expenses' },
      'This expense no longer exists — it may have been deleted. Close this form and try again.'],
    ['too_late', { reason: 'invalid', rule: 'too_late', field: 'projection_end_year', high: 2126 },
      'The end year can be 2126 at the latest.'],
    ['missing_reference', { reason: 'database', rule: 'missing_reference' },
      'An account or item this refers to no longer exists. Choose it again and save.'],
    ['not_allowed', { reason: 'database', rule: 'not_allowed', field: 'frequency' }, "That frequency can't be used here."],
    ['not_allowed', { reason: 'database', rule: 'not_allowed' }, "That value can't be used here."],
    ['busy', { reason: 'database', rule: 'busy' }, 'Tillora is busy saving something else. Try again in a moment.'],
    ['out_of_range', { reason: 'invalid', rule: 'out_of_range', field: 'cc_closing_day', low: 1, high: 31 },
      'Enter a statement closing day between 1 and 31.'],
    ['not_allowed', { reason: 'invalid', rule: 'not_allowed', field: 'to_account_id' },
      'A transfer needs two different accounts.'],
    ['too_long', { reason: 'refused', rule: 'too_long', field: 'notes', high: 4000 },
      'The notes can be at most 4,000 characters long.'],
    ['month_taken', { reason: 'invalid', rule: 'month_taken', field: 'effective_month' },
      'That month already has a change. Edit the one there, or choose another month.'],
  ])('%s: %j', (_rule, object, plain) => {
    expect(plainError(refusal(object))).toBe(plain);
  });

  it.each([
    ['a database failure never shows the engine\'s text', { reason: 'database', message: 'disk I/O error' },
      'Tillora could not read or write its data file. Nothing was changed.'],
    ['a refusal the page acts on shows its message', { reason: 'budget_below_minimum',
      message: "monthly budget $10.00 is below the cards' combined minimum payments $55.00" },
    "Monthly budget $10.00 is below the cards' combined minimum payments $55.00."],
    ['a message is not read for rules', { reason: 'invalid', message: 'end month cannot be before the start month' },
      'End month cannot be before the start month.'],
    // Without a rule the words are the back end's own, stored names and all.
    ['a message keeps its words', { reason: 'invalid', message: 'default_account_id names a savings account' },
      'Default_account_id names a savings account.'],
    ['a message already a sentence keeps its mark', { reason: 'invalid', message: 'Pick a card first!' }, 'Pick a card first!'],
    ['an empty message', { reason: 'invalid', message: '  ' }, 'The change could not be saved.'],
    ['a rule this page does not know', { reason: 'invalid', rule: 'too_blue', field: 'label', message: 'label is too blue' },
      'Label is too blue.'],
    // A rule without what its words need shows the message instead.
    ['required with no field', { reason: 'refused', rule: 'required', message: 'a key is required' }, 'A key is required.'],
    ['not_found with no record', { reason: 'invalid', rule: 'not_found', message: 'it is gone' }, 'It is gone.'],
    ['out_of_range with no high bound', { reason: 'refused', rule: 'out_of_range', field: 'amount', low: 0, high: 'x',
      message: 'amount is too large' }, 'Amount is too large.'],
    ['too_early on another field', { reason: 'invalid', rule: 'too_early', field: 'start_month',
      message: 'start month is too early' }, 'Start month is too early.'],
    ['too_long with no bound', { reason: 'refused', rule: 'too_long', field: 'label',
      message: 'label is too long' }, 'Label is too long.'],
    ['too_late with no bound', { reason: 'invalid', rule: 'too_late', field: 'projection_end_year',
      message: 'projection_end_year is too late' }, 'Projection_end_year is too late.'],
    ['a database failure whose rule lacks its field', { reason: 'database', rule: 'negative',
      message: 'CHECK constraint failed: x >= 0' }, 'Tillora could not read or write its data file. Nothing was changed.'],
  ])('%s', (_name, object, plain) => {
    expect(plainError(refusal(object))).toBe(plain);
  });
});

describe('a failure that never reached the back end', () => {
  it.each([
    ['the fetch failed', new TypeError('Failed to fetch'), "Tillora's back end could not be reached. Nothing was saved."],
    ['a text of a failed fetch', makeApiError('Failed to fetch'), "Tillora's back end could not be reached. Nothing was saved."],
    ['a text already in words', new Error('Enter a valid amount'), 'Enter a valid amount.'],
    ['a response that was not the back end\'s', makeApiError('disk is full'), 'Disk is full.'],
    ['a text with no reason is not read for rules', makeApiError('label required'), 'Label required.'],
  ])('%s', (_name, error, plain) => {
    expect(plainError(error)).toBe(plain);
  });
});

describe("a failure's own message", () => {
  it.each([
    ['the back end\'s, without the command and layer in front',
      makeApiError('project: invalid: end year out of range', 'error', { reason: 'invalid', text: 'end year out of range' }),
      'end year out of range'],
    ['a failure with no message of its own keeps its text', makeApiError('Failed to fetch'), 'Failed to fetch'],
    ['a text as it is', 'boom', 'boom'],
  ])('%s', (_name, error, own) => {
    expect(ownMessage(error)).toBe(own);
  });
});
