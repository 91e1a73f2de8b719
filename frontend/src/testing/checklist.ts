// Whole entries of the month checklist (`this_month`) for Vitest tables, with
// the fields a test cares about laid over the answer's defaults.
import type {
  ChecklistBill, ChecklistIncome, ChecklistOneTimeExpense, ChecklistOneTimeIncome, ChecklistTransfer, ThisMonth,
} from '../answers';

const start = '2026-01-01';

export function makeChecklistBill(over: Partial<ChecklistBill> & Pick<ChecklistBill, 'id'>): ChecklistBill {
  const amount = over.default_amount ?? 100;
  return {
    label: `Bill ${over.id}`, category: null, default_amount: amount, display_amount: amount, frequency: 'monthly',
    start_month: start, end_month: null, pay_from_account_id: null, pay_to_account_id: null, is_seasonal: 0,
    is_envelope: 0, is_auto_generated: 0, is_locked: 0, escalation_rate: null, completed: false, completion_id: null,
    amount_kept: true, ...over,
  };
}

export function makeChecklistIncome(over: Partial<ChecklistIncome> & Pick<ChecklistIncome, 'id'>): ChecklistIncome {
  return {
    label: `Income ${over.id}`, amount: 1000, frequency: 'monthly', start_month: start, deposit_account_id: null,
    completed: false, completion_id: null, ...over,
  };
}

export function makeOneTimeIncome(over: Partial<ChecklistOneTimeIncome> & Pick<ChecklistOneTimeIncome, 'id'>): ChecklistOneTimeIncome {
  return { label: `Income event ${over.id}`, amount: 500, deposit_account_id: null, completed: false, completion_id: null, ...over };
}

export function makeOneTimeExpense(over: Partial<ChecklistOneTimeExpense> & Pick<ChecklistOneTimeExpense, 'id'>): ChecklistOneTimeExpense {
  return { label: `Expense ${over.id}`, amount: 300, pay_from_account_id: null, completed: false, completion_id: null, ...over };
}

export function makeTransfer(over: Partial<ChecklistTransfer> & Pick<ChecklistTransfer, 'id'>): ChecklistTransfer {
  return {
    label: `Transfer ${over.id}`, amount: 200, from_account_id: null, to_account_id: null, completed: false,
    completion_id: null, ...over,
  };
}

export function makeThisMonth(month: string, over: Partial<Omit<ThisMonth, 'month'>> = {}): ThisMonth {
  return { month, bills: [], income_streams: [], one_time_income: [], one_time_expenses: [], one_time_transfers: [], ...over };
}
