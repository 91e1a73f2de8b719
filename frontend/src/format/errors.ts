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

// ---- A refusal in plain words ----
//
// The back end's error carries its reason ("refused", "invalid",
// "database", ...) and the message of the layer where it arose, with field
// names as stored; its detail ("<command>: invalid: <message>") is for the
// log. A person reads the message: known refusals in words of the form, any
// other with its field names spelled out, and a database failure as one
// plain sentence without the engine's text.

// The words of the stored names a refusal may quote.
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
};

// The record names of "<record> <id> not found".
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
};

const article = (words: string) => `${/^[aeiou]/.test(words) ? 'an' : 'a'} ${words}`;

const wordsOf = (key: string) => fieldWords[key] ?? key.replace(/_id$/, '').replace(/_/g, ' ');

function sentence(text: string): string {
  const t = text.trim();
  if (t === '') return 'The change could not be saved.';
  const first = t.charAt(0).toUpperCase() + t.slice(1);
  return /[.!?]$/.test(first) ? first : `${first}.`;
}

// Any stored name left in a message ("projection_end_year") as words.
const spellOutNames = (text: string) => text.replace(/\b[a-z]+(?:_[a-z]+)+\b/g, (key) => wordsOf(key));

const invalidRules: ReadonlyArray<readonly [RegExp, (m: RegExpMatchArray) => string]> = [
  [/^(\w+) \d+ not found$/, (m) => `This ${recordWords[m[1]] ?? wordsOf(m[1])} no longer exists — it may have been deleted. Close this form and try again.`],
  [/^(\w+) (?:is )?required\b/, (m) => `Enter ${article(wordsOf(m[1]))}.`],
  [/^(?:[\w ]+ )?(\w+) must be one of/, (m) => `That ${wordsOf(m[1])} can't be used here.`],
  [/^(\w+) must be between (\S+) and (\S+)$/, (m) => `Enter ${article(wordsOf(m[1]))} between ${m[2]} and ${m[3]}.`],
  [/^(\w+) must be a whole (\w+)/, (m) => `Enter the ${wordsOf(m[1])} as a whole ${m[2]}.`],
  [/^(.+?) (?:must be non-negative|cannot be negative)$/, (m) => `The ${spellOutNames(m[1])} can't be negative.`],
  [/^bad month: /, () => "That month isn't a month the forecast can use."],
  [/^projection_end_year cannot be in the past/, () => 'The end year must be after this year.'],
  [/^projection_end_year cannot exceed (\d+)/, (m) => `The end year can be ${m[1]} at the latest.`],
  [/^(\w+) must be a (?:finite )?number/, (m) => `Enter the ${wordsOf(m[1])} as a number.`],
];

function plainInvalid(message: string): string {
  for (const [pattern, words] of invalidRules) {
    const m = message.match(pattern);
    if (m) return words(m);
  }
  return sentence(spellOutNames(message));
}

function plainDatabase(message: string): string {
  if (/FOREIGN KEY constraint failed/i.test(message)) {
    return 'An account or item this refers to no longer exists. Choose it again and save.';
  }
  if (/CHECK constraint failed: .*frequency/i.test(message)) return "That frequency can't be used here.";
  if (/database is locked|busy/i.test(message)) return 'Tillora is busy saving something else. Try again in a moment.';
  return 'Tillora could not read or write its data file. Nothing was changed.';
}

function hasReason(error: unknown): error is { reason: string; text?: string } {
  return error instanceof Error && typeof (error as { reason?: unknown }).reason === 'string';
}

// The words a person sees for a failed save or load.
export function plainError(error: unknown): string {
  if (hasReason(error)) {
    const message = (error.text ?? '').trim();
    return error.reason === 'database' ? plainDatabase(message) : plainInvalid(message);
  }
  // A failure that never reached the back end, or a text already in words.
  const text = errorMessage(error).trim();
  if (error instanceof TypeError || /^(Failed to fetch|NetworkError|Load failed)/i.test(text)) {
    return "Tillora's back end could not be reached. Nothing was saved.";
  }
  return plainInvalid(text);
}
