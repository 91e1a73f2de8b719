// What a form field accepts, checked while it is typed. Each reader takes the
// field's text as typed and answers the value to send, or the reason it
// cannot be sent, in words shown beside the field; the text itself is never
// changed, so the person can correct it. The commands hold the same limits
// again (app/value_bounds.h: kAmountLimit, kRateLimit and kNumberBounds, a
// loan's term among them, the text limit and the characters that make a
// required text blank; the end year's span in db-writer/settings.h); these
// come from them, through limits.json, which a test of the commands
// (app/page_limits_test.cpp) holds to theirs. These readers only keep a
// refusal from reaching the back end. Only the page asks that a one-time
// item's, an income stream's, a bill schedule step's, a month's, a spending
// entry's and a pending amount be 0 or more: the commands store those as
// given, a refund or a correction below 0 included.
import limits from '../limits.json';
import { daysInMonth, monthNames } from './months';

// The largest amount, in dollars, either way, that the commands store.
export const AMOUNT_LIMIT: number = limits.amount_limit;

// The range the commands hold one body key's number to (a loan's term, a
// credit limit ...), as kNumberBounds has it.
export type BoundedKey = keyof typeof limits.number_bounds;
export const numberBound = (key: BoundedKey): { low: number; high: number } => limits.number_bounds[key];

export type Reading<T> = { value: T; reason: null } | { value: null; reason: string };

const ok = <T>(value: T): Reading<T> => ({ value, reason: null });
const refused = <T>(reason: string): Reading<T> => ({ value: null, reason });

// Characters that show nothing: a label made only of them (and blanks) is
// as empty as a blank one, and the commands refuse it as missing; the ranges
// are theirs (kBlankCharacters).
const codePoint = (c: number) => `\\u{${c.toString(16)}}`;
const BLANK = new RegExp(
  `^[${(limits.blank_characters as [number, number][]).map(([first, last]) => `${codePoint(first)}-${codePoint(last)}`).join('')}]*$`,
  'u',
);
export const isBlankText = (text: string | null | undefined) => BLANK.test(text ?? '');
const blank = isBlankText;

// A number as a person writes it: digits, with commas only between groups
// of three ("1,250"), and at most one point. Exponents, hexadecimal,
// "Infinity" and digits of other scripts are not read, so nothing typed is
// taken for another number.
const NUMBER = /^(?:\d+|\d{1,3}(?:,\d{3})+)(?:\.\d*)?$|^\.\d+$/;
const WHOLE = /^-?\d+$/;

export const COMMA_REASON = 'Use a point for a fraction (4.85); a comma only separates thousands (1,250)';
export const DIGITS_REASON = 'Type the digits 0 to 9';

export interface NumberRead {
  value: number;
  // Whether the text ended in "%".
  percent: boolean;
}

// The number a field's text holds, with an optional leading sign ("-" or
// "+") and, when `percentSign` allows it, a trailing "%"; otherwise the
// reason, `example` when nothing more precise can be said.
export function readNumber(text: string | null | undefined, example: string, percentSign = false): Reading<NumberRead> {
  let t = (text ?? '').trim();
  const percent = percentSign && t.endsWith('%');
  if (percent) t = t.slice(0, -1).trimEnd();
  let negative = false;
  if (t.startsWith('-') || t.startsWith('+')) {
    negative = t.startsWith('-');
    t = t.slice(1);
  }
  if (!NUMBER.test(t)) {
    if (/[^\d]/u.test(t) && /\p{Nd}/u.test(t.replace(/\d/g, ''))) return refused(DIGITS_REASON);
    if (/^[\d.,]+$/.test(t) && t.includes(',') && (t.match(/\./g) ?? []).length <= 1) return refused(COMMA_REASON);
    return refused(example);
  }
  const n = Number(t.replace(/,/g, ''));
  const value = negative && n !== 0 ? -n : n;
  return ok({ value, percent });
}

export type Sign = 'any' | 'nonnegative' | 'positive';

export interface AmountRule {
  // A blank field is refused, or sent as null (an optional amount).
  optional?: boolean;
  // What a negative (or, for 'positive', a zero) amount is refused with.
  sign?: Sign;
}

// Why an amount beyond the commands' bound is refused, in the bound's own figures.
export const AMOUNT_TOO_LARGE = `Enter an amount no larger than $${AMOUNT_LIMIT.toLocaleString('en-US')}`;

export function readAmount(text: string | null | undefined, rule: AmountRule = {}): Reading<number | null> {
  const t = (text ?? '').trim();
  if (t === '') return rule.optional ? ok(null) : refused('Enter an amount');
  const read = readNumber(t, 'Enter an amount such as 120 or 45.50');
  if (read.reason !== null) return refused(read.reason);
  const n = read.value.value;
  if (!Number.isFinite(n) || Math.abs(n) > AMOUNT_LIMIT) return refused(AMOUNT_TOO_LARGE);
  const sign = rule.sign ?? 'nonnegative';
  if (sign === 'nonnegative' && n < 0) return refused('Enter an amount of 0 or more, without a minus sign');
  if (sign === 'positive' && !(n > 0)) return refused('Enter an amount above 0, without a minus sign');
  return ok(n === 0 ? 0 : n);
}

// What a field's amount counts in a running total beside the form: 0 while
// the text is blank or reads as no amount (its reason holds the save back).
export function typedAmount(text: string | null | undefined): number {
  return readAmount(text, { optional: true, sign: 'any' }).value ?? 0;
}

// The largest percentage a rate field takes (kRateLimit, as a fraction, in
// the commands).
export const PERCENT_LIMIT: number = limits.rate_limit * 100;

const cleanFraction = (n: number) => Number((n / 100).toPrecision(12));

// A percentage as typed (4.25) read as the stored fraction (0.0425); a blank
// field is no rate (null) unless the rate is required.
export function readPercent(text: string | null | undefined, required = false): Reading<number | null> {
  const t = (text ?? '').trim();
  if (t === '') return required ? refused('Enter a rate') : ok(null);
  const read = readNumber(t, 'Enter a percentage such as 4.25', true);
  if (read.reason !== null) return refused(read.reason);
  const n = read.value.value;
  if (n < 0) return refused('Enter a rate of 0 or more, without a minus sign');
  if (!(n <= PERCENT_LIMIT)) return refused(`Enter a rate no higher than ${PERCENT_LIMIT}%`);
  return ok(cleanFraction(n));
}

export interface WholeRule {
  optional?: boolean;
  min?: number;
  max?: number;
  // The counted thing, for the reasons ("months", "day").
  noun?: string;
}

// Why a text is no whole number, in words true of what was typed: the point,
// the comma or the plus sign it holds, else that only digits are read.
function notWholeReason(t: string, noun: string): string {
  if (/\p{Nd}/u.test(t.replace(/\d/g, ''))) return DIGITS_REASON;
  if (t.includes('.')) return `Enter a whole ${noun}, without a point`;
  if (t.includes(',')) return `Enter a whole ${noun} without a comma`;
  if (t.startsWith('+')) return `Enter a whole ${noun} without a plus sign`;
  return `Enter a whole ${noun} in digits only`;
}

// A count or a day of the month: digits only, within the rule's bounds.
export function readWhole(text: string | null | undefined, rule: WholeRule = {}): Reading<number | null> {
  const t = (text ?? '').trim();
  const noun = rule.noun ?? 'number';
  if (t === '') return rule.optional ? ok(null) : refused(`Enter a whole ${noun}`);
  if (!WHOLE.test(t)) return refused(notWholeReason(t, noun));
  const n = Number(t);
  const min = rule.min ?? 0;
  const max = rule.max ?? Number.MAX_SAFE_INTEGER;
  if (n < min || n > max || !Number.isSafeInteger(n)) {
    return refused(max === Number.MAX_SAFE_INTEGER ? `Enter a whole ${noun}, at least ${min}` : `Enter a whole ${noun} from ${min} to ${max}`);
  }
  return ok(n);
}

// The longest text the commands store, in characters (code points, as the
// back end counts them).
export const TEXT_LIMIT: number = limits.text_limit;

// A required label: the text as typed (its spaces kept), or the reason; a
// label of blanks and invisible characters only is no label, and one longer
// than the commands store is refused here, beside its field.
export function readLabel(text: string | null | undefined, noun = 'label'): Reading<string> {
  if (blank(text)) return refused(`Enter a ${noun}`);
  return withinTextLimit(text as string, noun);
}

// A text no longer than the commands store, or the reason beside its field.
function withinTextLimit(t: string, noun: string): Reading<string> {
  if (t.length > TEXT_LIMIT && Array.from(t).length > TEXT_LIMIT) {
    return refused(`The ${noun} can be at most ${TEXT_LIMIT.toLocaleString('en-US')} characters long`);
  }
  return ok(t);
}

// An optional text (notes, a category): the text, or why it cannot be
// stored, beside its field; emptied, it is stored as nothing.
export function readOptionalText(text: string | null | undefined, noun: string): Reading<string | null> {
  if (blank(text)) return ok(null);
  return withinTextLimit(text as string, noun);
}

// An optional text field: null when emptied, so the stored text is cleared.
export function optionalText(text: string | null | undefined): string | null {
  return blank(text) ? null : (text as string);
}

// Two "YYYY-MM" month fields: an end month, when given, not before the start.
export function monthOrderReason(start: string | null | undefined, end: string | null | undefined): string | null {
  if (blank(start) || blank(end)) return null;
  return (end as string) < (start as string) ? 'The end month is before the start month' : null;
}

// The horizon's end year: from next year to END_YEAR_SPAN years on, as the
// settings command takes it.
const END_YEAR_SPAN: number = limits.end_year_span;

export function readEndYear(text: string | null | undefined, thisYear: number): Reading<number> {
  const read = readWhole(text, { min: thisYear + 1, max: thisYear + END_YEAR_SPAN, noun: 'year' });
  return read as Reading<number>;
}

// A day as "YYYY-MM-DD" with a four-digit year from 1000 on (the stored
// form): the text, or why it is no such day, naming what is wrong with it
// (a day that is not on the calendar, such as 29 February 2027, is refused,
// never moved to another day or dropped).
export const DATE_FORMAT_REASON = 'Enter the date as YYYY-MM-DD, such as 2031-06-05';
export const YEAR_REASON = 'Enter a date with a four-digit year, from 1000 on';

export function readDate(text: string | null | undefined): Reading<string> {
  const m = /^(\d+)-(\d{2})-(\d{2})$/.exec((text ?? '').trim());
  if (!m) return refused(DATE_FORMAT_REASON);
  if (m[1].length !== 4 || m[1] < '1000') return refused(YEAR_REASON);
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12) return refused('Enter a month from 01 to 12');
  const days = daysInMonth(year, month);
  if (day < 1) return refused(`Enter a day from 01 to ${days}`);
  if (day > days) return refused(`${monthNames[month - 1]} ${year} has only ${days} days`);
  return ok(m[0]);
}

// ---- Short texts in user-perceived characters ----

const segmenter =
  typeof Intl !== 'undefined' && 'Segmenter' in Intl ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;

function graphemes(text: string): string[] {
  if (segmenter) return Array.from(segmenter.segment(text), (s) => s.segment);
  return Array.from(text);
}

// How many characters a person sees: a family emoji or a flag is one.
export function graphemeCount(text: string): number {
  return graphemes(text).length;
}

// The text cut to at most `max` seen characters, never inside one.
export function limitGraphemes(text: string, max: number): string {
  const parts = graphemes(text);
  return parts.length <= max ? text : parts.slice(0, max).join('');
}

// ---- Updates ----

// What an edit sends: the keys whose value differs from the body of the
// untouched form, an emptied field as null (which clears it). An untouched
// save sends nothing, so it cannot change a stored value the form shows
// rounded or leaves out.
export function patchOf<T extends object>(body: T, untouched: T): Partial<T> {
  const patch: Partial<T> = {};
  for (const key of Object.keys(body) as (keyof T)[]) {
    if (JSON.stringify(body[key] ?? null) !== JSON.stringify(untouched[key] ?? null)) patch[key] = body[key];
  }
  return patch;
}

// Whether a field's reason is shown yet: once something is typed in it, or
// once it was emptied on an edit; a new form's blank required field only
// keeps the save button disabled.
export function shownReason(reason: string | null, text: string, initialText: string): string | null {
  if (reason === null) return null;
  return text.trim() !== '' || text !== initialText ? reason : null;
}
