import { describe, expect, it } from 'vitest';
import {
  COMMA_REASON, DIGITS_REASON, graphemeCount, limitGraphemes, typedAmount, monthOrderReason, optionalText, patchOf, readAmount, readEndYear, readLabel, readPercent, readWhole,
  shownReason,
} from './inputRules';

describe('amounts as typed', () => {
  it.each([
    ['120', {}, 120, null],
    ['45.50', {}, 45.5, null],
    ['.5', {}, 0.5, null],
    ['0', { sign: 'positive' }, null, 'Enter an amount above 0, without a minus sign'],
    ['', {}, null, 'Enter an amount'],
    ['  ', { optional: true }, null, null],
    ['-', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['.', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['-.', { sign: 'any' }, null, 'Enter an amount such as 120 or 45.50'],
    ['1.2.3', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['5-', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['-50', {}, null, 'Enter an amount of 0 or more, without a minus sign'],
    ['-50', { sign: 'any' }, -50, null],
    ['-0', {}, 0, null],
    ['1000000000000', {}, 1e12, null],
    ['1000000000000.01', {}, null, 'Enter an amount no larger than $1,000,000,000,000'],
    ['-12345678901234567890', { sign: 'any' }, null, 'Enter an amount no larger than $1,000,000,000,000'],
    // Written as people write amounts: thousands commas in groups of three,
    // a leading sign; anything else is refused with a reason, never read as
    // some other number.
    ['1,250', {}, 1250, null],
    ['12,345,678.90', {}, 12345678.9, null],
    ['+45', {}, 45, null],
    [' 45.50 ', {}, 45.5, null],
    ['4,85', {}, null, COMMA_REASON],
    ['1,25,000', {}, null, COMMA_REASON],
    ['1250,', {}, null, COMMA_REASON],
    [',250', {}, null, COMMA_REASON],
    ['4 850', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['1e3', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['1e13', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['0x10', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['Infinity', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['-Infinity', { sign: 'any' }, null, 'Enter an amount such as 120 or 45.50'],
    ['NaN', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['$45', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['45%', {}, null, 'Enter an amount such as 120 or 45.50'],
    ['--5', { sign: 'any' }, null, 'Enter an amount such as 120 or 45.50'],
    ['１２３', {}, null, DIGITS_REASON],
    ['١٢٣', {}, null, DIGITS_REASON],
    ['12٣', {}, null, DIGITS_REASON],
  ] as const)('%j with %j reads %s (%s)', (text, rule, value, reason) => {
    expect(readAmount(text, rule)).toEqual({ value, reason });
  });
});

describe('percentages as typed', () => {
  it.each([
    ['4.25', 0.0425, null],
    ['19.9', 0.199, null],
    ['100', 1, null],
    ['250', 2.5, null],
    ['', null, null],
    ['-3', null, 'Enter a rate of 0 or more, without a minus sign'],
    ['-', null, 'Enter a percentage such as 4.25'],
    ['1000', 10, null],
    ['1000.01', null, 'Enter a rate no higher than 1000%'],
    ['1001', null, 'Enter a rate no higher than 1000%'],
    ['0', 0, null],
    ['-0', 0, null],
    ['-0.01', null, 'Enter a rate of 0 or more, without a minus sign'],
    ['4.25%', 0.0425, null],
    [' 7 % ', 0.07, null],
    ['1,5%', null, COMMA_REASON],
    ['1,5', null, COMMA_REASON],
    ['5%%', null, 'Enter a percentage such as 4.25'],
    ['1e3', null, 'Enter a percentage such as 4.25'],
    ['Infinity', null, 'Enter a percentage such as 4.25'],
    ['４.２５', null, DIGITS_REASON],
  ] as const)('%j reads %s', (text, value, reason) => {
    expect(readPercent(text)).toEqual({ value, reason });
  });
});

describe('whole numbers', () => {
  it.each([
    ['360', { noun: 'number of months', min: 1 }, 360, null],
    ['12.5', { noun: 'number of months', min: 1 }, null, 'Enter a whole number of months, without a point'],
    ['0', { noun: 'number of months', min: 1 }, null, 'Enter a whole number of months, at least 1'],
    ['', { optional: true }, null, null],
    ['', {}, null, 'Enter a whole number'],
    ['0x10', {}, null, 'Enter a whole number in digits only'],
    ['1,000', {}, null, 'Enter a whole number without a comma'],
    ['+12', {}, null, 'Enter a whole number without a plus sign'],
    ['１２', {}, null, DIGITS_REASON],
  ] as const)('%j with %j', (text, rule, value, reason) => {
    expect(readWhole(text, rule)).toEqual({ value, reason });
  });

  it.each([
    ['2064', 2064, null],
    ['2027', 2027, null],
    ['2126', 2126, null],
    ['2026', null, 'Enter a whole year from 2027 to 2126'],
    ['1999', null, 'Enter a whole year from 2027 to 2126'],
    ['2128', null, 'Enter a whole year from 2027 to 2126'],
    ['-5', null, 'Enter a whole year from 2027 to 2126'],
    ['20.5', null, 'Enter a whole year, without a point'],
    ['', null, 'Enter a whole year'],
    ['-', null, 'Enter a whole year in digits only'],
    ['2,030', null, 'Enter a whole year without a comma'],
    ['+2040', null, 'Enter a whole year without a plus sign'],
    ['2030.', null, 'Enter a whole year, without a point'],
    ['twenty', null, 'Enter a whole year in digits only'],
  ])('the end year %j in 2026', (text, value, reason) => {
    expect(readEndYear(text, 2026)).toEqual({ value, reason });
  });
});

describe('labels, months and shown reasons', () => {
  it('a label is required, its spaces kept', () => {
    expect(readLabel(' Rent ')).toEqual({ value: ' Rent ', reason: null });
    expect(readLabel('   ').reason).toBe('Enter a label');
    // The back end's limit, in characters: an emoji is one, not two.
    expect(readLabel('x'.repeat(4000)).reason).toBeNull();
    expect(readLabel('🌸'.repeat(4000)).reason).toBeNull();
    expect(readLabel('x'.repeat(4001)).reason).toBe('The label can be at most 4,000 characters long');
    expect(readLabel('x'.repeat(4001), 'name').reason).toBe('The name can be at most 4,000 characters long');
    expect(readLabel('', 'name').reason).toBe('Enter a name');
  });

  it.each([
    ['zero-width spaces', '\u200B\u200B'],
    ['a word joiner and a byte-order mark', ' \u2060\uFEFF '],
    ['a zero-width joiner between blanks', ' \u200D '],
    ['no-break and ideographic spaces', '\u00A0\u3000'],
    ['a soft hyphen and a Hangul filler', '\u00AD\u3164'],
    ['a halfwidth Hangul filler', '\uFFA0'],
    ['a blank Braille pattern', '\u2800'],
    ['a variation selector', '\uFE0F'],
    ['a tag space', '\u{E0020}'],
    ['a Mongolian variation selector', '\u180B'],
    ['a Khmer inherent vowel', '\u17B4'],
  ])('a label of %s only is blank', (_name, text) => {
    expect(readLabel(text).reason).toBe('Enter a label');
    expect(optionalText(text)).toBeNull();
  });

  it('a label with a visible character among invisible ones is kept as typed', () => {
    expect(readLabel('\u200BRent')).toEqual({ value: '\u200BRent', reason: null });
    expect(readLabel('\u2764\uFE0F')).toEqual({ value: '\u2764\uFE0F', reason: null });
  });

  it('a running total counts what reads as an amount, and 0 for what does not', () => {
    expect([typedAmount('1,250.5'), typedAmount('-20'), typedAmount('4,85'), typedAmount('')]).toEqual([1250.5, -20, 0, 0]);
  });

  it.each([
    ['2026-04', '2026-03', 'The end month is before the start month'],
    ['2027-04', '2026-02', 'The end month is before the start month'],
    ['2026-04', '2026-04', null],
    ['2026-04', '', null],
    ['', '2026-01', null],
  ])('start %s, end %s', (start, end, reason) => {
    expect(monthOrderReason(start, end)).toBe(reason);
  });

  it.each([
    ['a blank field of a new form', '', '', null],
    ['something typed', '-', '', 'why'],
    ['a field emptied on an edit', '', 'Rent', 'why'],
  ])('%s', (_name, text, initial, shown) => {
    expect(shownReason('why', text, initial)).toBe(shown);
  });
});

describe('short texts in seen characters', () => {
  const family = '👨‍👩‍👧‍👦';
  const flags = '🇫🇷🇩🇪🇯🇵';
  it.each([
    [family, 1],
    [flags, 3],
    ['🏖️', 1],
    ['abc', 3],
  ])('%s counts %s', (text, count) => {
    expect(graphemeCount(text)).toBe(count);
  });

  it('a cut never splits a character', () => {
    expect(limitGraphemes(`${family}${family}${family}`, 2)).toBe(`${family}${family}`);
    expect(limitGraphemes(flags, 2)).toBe('🇫🇷🇩🇪');
    expect(limitGraphemes(flags, 10)).toBe(flags);
  });
});

describe('the patch of an edit', () => {
  it('sends changed keys, emptied ones as null, and nothing for an untouched save', () => {
    const before: Record<string, string | number | null> = { label: 'Rent', notes: 'n', category: null, amount: 10 };
    expect(patchOf(before, before)).toEqual({});
    expect(patchOf({ ...before, notes: null, amount: 12 }, before)).toEqual({ notes: null, amount: 12 });
  });
});
