import type { ApiError } from '../api';
import { isRateKey } from './rates';

// The text a failure shows: an Error's message (the back end's refusals are
// ApiErrors whose message is its text), a text as it is, anything else as its
// JSON text.
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

// The message of the layer where a back-end failure arose, without the
// command and layer its detail puts in front ("project: invalid: ..."); any
// other failure's text as errorMessage gives it.
export function ownMessage(error: unknown): string {
  const text = (error as Partial<ApiError> | null)?.text;
  return error instanceof Error && typeof text === 'string' ? text : errorMessage(error);
}

// ---- A refusal in plain words ----
//
// The back end's error carries, as data, the rule a request broke, the
// stored key it is about and the bounds the rule names; the page words each
// rule from those, never from the message's text. A refusal with no rule
// shows its message as a sentence, and a database failure with no rule one
// plain sentence without the engine's text.

// The words of the stored keys a refusal may name.
const fieldWords: Record<string, string> = {
  label: 'label',
  name: 'name',
  amount: 'amount',
  default_amount: 'amount',
  new_amount: 'amount',
  current_balance: 'balance',
  posted_balance: 'posted balance',
  pending_amount: 'pending amount',
  credit_limit: 'credit limit',
  interest_rate: 'interest rate',
  escalation_rate: 'yearly increase',
  cc_fixed_amount: 'fixed payment',
  fixed_amount: 'fixed payment',
  cc_monthly_payment: 'monthly payment',
  m1_amount: 'statement amount',
  m2_amount: 'statement amount',
  cc_payment_account_id: 'paying account',
  pay_from_account_id: 'paying account',
  pay_to_account_id: 'account the payment goes to',
  deposit_account_id: 'deposit account',
  from_account_id: 'from account',
  to_account_id: 'to account',
  start_month: 'start month',
  end_month: 'end month',
  effective_month: 'month',
  planned_month: 'month',
  planned_date: 'date',
  loan_term_months: 'term',
  loan_original_principal: 'original principal',
  loan_annual_rate: 'loan interest rate',
  projection_end_year: 'end year',
  birth_year: 'birth year',
  monthly_budget: 'monthly budget',
  frequency: 'frequency',
  emoji: 'emoji',
  notes: 'notes',
  month_number: 'month',
  switch_month: 'month',
  loan_origination_date: 'loan start date',
  event_type: 'kind of item',
  mode: 'payment mode',
  cc_closing_day: 'statement closing day',
  cc_payment_day: 'payment due day',
};

// The words of the records a refusal may find missing.
const recordWords: Record<string, string> = {
  account: 'account',
  bill: 'bill',
  income_stream: 'income stream',
  income_adjustment: 'adjustment',
  one_time_income: 'income event',
  one_time_expense: 'expense',
  one_time_transfer: 'transfer',
  milestone: 'milestone',
  sandbox: 'sandbox',
  sandbox_session: 'sandbox',
  scenario: 'scenario',
  chart: 'chart',
  one_time_expenses: 'expense',
  one_time_transfers: 'transfer',
  scenario_switch: 'scenario change',
};

const hasOwn = (table: Record<string, string>, key: string) => Object.hasOwn(table, key);

// A stored key in words: the table's, or the key itself with a trailing
// "_id" dropped and underscores as spaces.
function wordsOf(key: string): string {
  if (hasOwn(fieldWords, key)) return fieldWords[key];
  return (key.endsWith('_id') ? key.slice(0, -3) : key).replaceAll('_', ' ');
}

const recordWordsOf = (key: string) => (hasOwn(recordWords, key) ? recordWords[key] : wordsOf(key));

const article = (words: string) => `${'aeiou'.includes(words.charAt(0)) ? 'an' : 'a'} ${words}`;

// A bound as the refusals have always shown it: -1,000,000,000,000.
const grouped = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

const DATA_FILE = 'Tillora could not read or write its data file. Nothing was changed.';
const UNREACHABLE = "Tillora's back end could not be reached. Nothing was saved.";

// A message as a sentence: its first letter a capital, a full stop at the end.
function sentence(text: string): string {
  const t = text.trim();
  if (t === '') return 'The change could not be saved.';
  const first = t.charAt(0).toUpperCase() + t.slice(1);
  return ['.', '!', '?'].includes(first.charAt(first.length - 1)) ? first : `${first}.`;
}

type Refusal = Pick<ApiError, 'rule' | 'field' | 'low' | 'high'>;

// The words of each rule, or null when the error lacks what the rule's
// words need (then its message shows instead).
function ruleWords({ rule, field, low, high }: Refusal): string | null {
  const words = field === undefined || field === '' ? null : wordsOf(field);
  switch (rule) {
    case 'not_found':
      return field ? `This ${recordWordsOf(field)} no longer exists — it may have been deleted. Close this form and try again.` : null;
    case 'required':
      return words && `Enter ${article(words)}.`;
    case 'not_one_of':
      return words && `That ${words} can't be used here.`;
    case 'out_of_range':
      if (words === null || low === undefined || high === undefined) return null;
      // A rate's bounds are stored fractions, shown as percentages.
      if (isRateKey(field as string)) {
        return `Enter ${article(words)} between ${grouped.format(low * 100)}% and ${grouped.format(high * 100)}%.`;
      }
      return `Enter ${article(words)} between ${grouped.format(low)} and ${grouped.format(high)}.`;
    case 'not_whole_number':
      return words && `Enter the ${words} as a whole number.`;
    case 'not_whole_year':
      return words && `Enter the ${words} as a whole year.`;
    case 'negative':
      return words && `The ${words} can't be negative.`;
    case 'not_number':
      return words && `Enter the ${words} as a number.`;
    case 'bad_month':
      return "That month isn't a month the forecast can use.";
    // Only the end year and the end month have words for a value too early.
    case 'too_early':
      if (field === 'projection_end_year') return 'The end year must be after this year.';
      return field === 'end_month' ? "The end month can't be before the start month." : null;
    // A year, shown as it is typed.
    case 'too_late':
      return words && high !== undefined ? `The ${words} can be ${high} at the latest.` : null;
    case 'missing_reference':
      return 'An account or item this refers to no longer exists. Choose it again and save.';
    case 'not_allowed':
      if (field === 'to_account_id') return 'A transfer needs two different accounts.';
      return words ? `That ${words} can't be used here.` : "That value can't be used here.";
    case 'too_long':
      return words && high !== undefined ? `The ${words} can be at most ${grouped.format(high)} characters long.` : null;
    case 'busy':
      return 'Tillora is busy saving something else. Try again in a moment.';
    case 'month_taken':
      return 'That month already has a change. Edit the one there, or choose another month.';
    default:
      return null;
  }
}

function fromBackEnd(error: unknown): error is ApiError & { reason: string } {
  return error instanceof Error && typeof (error as { reason?: unknown }).reason === 'string';
}

// The words a person sees for a failed save or load.
export function plainError(error: unknown): string {
  if (fromBackEnd(error)) {
    const words = ruleWords(error);
    if (words !== null) return words;
    // The engine's own text never reaches a person.
    return error.reason === 'database' ? DATA_FILE : sentence(error.text ?? '');
  }
  // A failure that never reached the back end, or a text already in words.
  const text = errorMessage(error).trim();
  if (error instanceof TypeError || /^(Failed to fetch|NetworkError|Load failed)/i.test(text)) return UNREACHABLE;
  return sentence(text);
}
