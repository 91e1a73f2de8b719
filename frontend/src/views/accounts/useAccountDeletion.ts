// An account's deletion: the question that lists what uses the account
// (read fresh when Delete is pressed), then the delete itself.
import { currentMonthKey, shiftMonthKey } from '../../format/months';
import { useState } from 'react';
import { Api } from '../../api';
import type { Account } from '../../answers';
import { plainError } from '../../format/errors';
import { useApp } from '../../store/AppProvider';
import { deletedMessage, deletionQuestion, type DeletionQuestion } from './deletion';

export interface PendingDeletion {
  account: Account;
  question: DeletionQuestion;
}

export function useAccountDeletion() {
  const { accounts, settings, refreshWorld, notify } = useApp();
  const [deleting, setDeleting] = useState<PendingDeletion | null>(null);
  const defaultId = settings?.default_account_id ?? null;

  // The question lists what uses the account, so everything it uses is read
  // fresh first; without that list nothing is asked or deleted. A failed
  // read or delete says so in a message.
  const askDelete = async (account: Account) => {
    try {
      // A short forecast answers the fallback order as it stands.
      const month = currentMonthKey();
      const [bills, incomeStreams, oneTimeIncome, oneTimeExpenses, transfers, plan, forecast] = await Promise.all([
        Api.listBills(), Api.listAllIncomeStreams(), Api.listOneTimeIncome(), Api.listOneTimeExpenses(), Api.listOneTimeTransfers(),
        Api.getStrategyConfig(), Api.runProjection({ start_month: month, end_month: shiftMonthKey(month, 1), bills_applied: 'none' }),
      ]);
      const question = deletionQuestion(account, {
        accounts, defaultAccountId: defaultId, fallbackOrder: forecast.fallback_account_ids,
        bills, incomeStreams, oneTimeIncome, oneTimeExpenses, transfers,
        planOrder: plan?.attack_order,
      });
      setDeleting({ account, question });
    } catch (e) {
      notify(plainError(e), 'error');
    }
  };

  const confirmDelete = async ({ account, question }: PendingDeletion) => {
    setDeleting(null);
    try {
      await Api.deleteAccount(account.id);
    } catch (e) {
      notify(plainError(e), 'error');
      return;
    }
    await refreshWorld().catch(() => undefined);
    notify(deletedMessage(question));
  };

  return { deleting, askDelete, confirmDelete, cancelDelete: () => setDeleting(null) };
}
