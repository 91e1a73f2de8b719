// The editing state of a pay-in-full card's statement window: whether this
// month's statement is paid and the two known payments as typed texts, and
// how it maps to and from the statement-window commands.

import type { StatementWindow } from '../answers';
import { addMonths, currentYearMonth, type YearMonth } from '../format/months';
import { toCents } from '../format/money';
import { readAmount, typedAmount } from '../format/inputRules';

export interface StatementForm {
  paid: boolean;
  m1: string; // this month's payment
  m2: string; // next month's payment
}


export interface StatementWindowBody {
  paid_this_month: boolean;
  m1_amount: number | null;
  m2_amount: number | null;
}

export const emptyStatementForm: StatementForm = { paid: false, m1: '', m2: '' };

// A text with no digit (after trimming) says nothing.
export function isBlankAmount(text: string): boolean {
  return !/\d/.test(text.trim());
}

const amountText = (v: number | null | undefined) => (v === null || v === undefined ? '' : String(v));

export function statementFormFromWindow(window: StatementWindow | null | undefined): StatementForm {
  if (!window) return emptyStatementForm;
  return { paid: window.paid_this_month === true, m1: amountText(window.m1_amount), m2: amountText(window.m2_amount) };
}

export function statementFormBody(form: StatementForm): StatementWindowBody {
  return {
    paid_this_month: form.paid,
    m1_amount: form.paid || isBlankAmount(form.m1) ? null : typedAmount(form.m1),
    m2_amount: isBlankAmount(form.m2) ? null : typedAmount(form.m2),
  };
}

// Why a statement amount cannot be sent: each is blank or an amount of 0 or
// more (this month's only while it is not marked paid).
export function statementReasons(form: StatementForm): { m1: string | null; m2: string | null } {
  return {
    m1: form.paid ? null : readAmount(form.m1, { optional: true }).reason,
    m2: readAmount(form.m2, { optional: true }).reason,
  };
}

export const statementRefused = (form: StatementForm) => {
  const r = statementReasons(form);
  return r.m1 !== null || r.m2 !== null;
};

export function sameStatementForm(a: StatementForm, b: StatementForm): boolean {
  const x = statementFormBody(a);
  const y = statementFormBody(b);
  return x.paid_this_month === y.paid_this_month && x.m1_amount === y.m1_amount && x.m2_amount === y.m2_amount;
}

export type CarryOver =
  | { kind: 'none' } // nothing entered yet
  | { kind: 'carries'; month: YearMonth; amount: number }
  | { kind: 'covered' }; // the entered payments reach the whole balance

// What is left of the balance after the entered payments, and the month it
// falls due: the month after the last payment entered.
export function statementCarryOver(balance: number, form: StatementForm, today: YearMonth = currentYearMonth()): CarryOver {
  const m1Blank = isBlankAmount(form.m1);
  const m2Blank = isBlankAmount(form.m2);
  if (!form.paid && m1Blank && m2Blank) return { kind: 'none' };
  const m1 = form.paid || m1Blank ? 0 : typedAmount(form.m1);
  const m2 = m2Blank ? 0 : typedAmount(form.m2);
  const remainder = balance - m1 - m2;
  if (toCents(remainder) > 0) return { kind: 'carries', month: addMonths(today, m2Blank ? 1 : 2), amount: remainder };
  return { kind: 'covered' };
}
