// The page's sets of stored enumeration values and request forms (answers.ts) against
// `vocabularies.json`, which the back end's test holds to its own sets: a
// value added on one side only fails one of the two.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  accountTypes, billFrequencies, billsAppliedForms, cardPaymentTypes, chartTypes, eventTypes, incomeFrequencies,
  linePaymentTypes, scheduleSources, seriesTypes,
} from './answers';
import { errorRules } from './api';
import vocabularies from './vocabularies.json';

describe('the vocabularies', () => {
  it('are the back end sets, value for value and in order', () => {
    expect({
      account_types: accountTypes,
      bill_frequencies: billFrequencies,
      bills_applied_forms: billsAppliedForms,
      card_payment_types: cardPaymentTypes,
      chart_types: chartTypes,
      error_rules: errorRules,
      event_types: eventTypes,
      income_frequencies: incomeFrequencies,
      line_payment_types: linePaymentTypes,
      schedule_sources: scheduleSources,
      series_types: seriesTypes,
    }).toEqual(vocabularies);
  });

  // Kept in the one form JSON.stringify gives it, as operations.json is.
  it('file is written as JSON.stringify(sets, null, 2) and a newline', () => {
    const text = readFileSync(new URL('./vocabularies.json', import.meta.url), 'utf8');
    expect(text).toBe(`${JSON.stringify(JSON.parse(text), null, 2)}\n`);
  });
});
