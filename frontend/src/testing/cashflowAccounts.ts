// The accounts and the month the Cash Flow tests share: a checking and a
// savings account, a card of each payment mode and two lines of credit.
import type { Account } from '../answers';
import { makeAccount } from './rows';

export const TODAY = '2027-03-01';

export const checking = makeAccount({ id: 1, type: 'checking', current_balance: 1000 });
export const savings = makeAccount({ id: 2, type: 'savings', current_balance: 6000, interest_rate: 0.05 });
export const fullCard = makeAccount({ id: 3, type: 'credit_card', cc_payment_type: 'full', current_balance: 400 });
export const minCard = makeAccount({ id: 4, type: 'credit_card', cc_payment_type: 'minimum', current_balance: 40 });
export const fixedCard = makeAccount({ id: 5, type: 'credit_card', cc_payment_type: 'fixed', current_balance: 300 });
export const line = makeAccount({ id: 6, type: 'line_of_credit', loc_payment_type: 'interest_only', current_balance: 5000 });
export const fixedLine = makeAccount({ id: 7, type: 'line_of_credit', loc_payment_type: 'fixed', current_balance: 5000 });
export const accounts: Account[] = [checking, savings, fullCard, minCard, fixedCard, line, fixedLine];
