// What Accounts writes: each save with its message and the panel it leaves
// open (a new card can chain its payment bill or its statement), the default
// account, and a deletion with the question that lists what uses the
// account. Every save reloads the whole store.
import { useState } from 'react';
import { Api } from '../../api';
import type { Account } from '../../answers';
import type { StatementWindowBody } from '../../cards/statementForm';
import { plainError } from '../../format/errors';
import { useApp } from '../../store/AppProvider';
import { afterCreate, defaultAfterEdit, type AccountPatch, type BalanceUpdateBody, type NewAccountBody } from './accountRules';
import type { AccountPanel } from './AccountPanels';
import { deletedMessage, deletionQuestion, type DeletionQuestion } from './deletion';
import type { ModeSwitch } from './PaymentModeForm';

export interface PendingDeletion {
  account: Account;
  question: DeletionQuestion;
}

// `open` shows a panel, or with null closes the one open.
export function useAccountsData(open: (panel: AccountPanel | null) => void) {
  const { accounts, settings, refreshWorld, savedSettings, savedBalance, notify } = useApp();
  const [deleting, setDeleting] = useState<PendingDeletion | null>(null);
  const defaultId = settings?.default_account_id ?? null;
  const close = () => open(null);

  const create = async (body: NewAccountBody, setAsDefault: boolean) => {
    const created = await Api.createAccount(body);
    // The account exists from here on: a later failure closes the form, so
    // pressing Save again can never create it a second time.
    try {
      if (setAsDefault) await Api.updateSettings({ default_account_id: created.id });
      await refreshWorld();
    } catch (e) {
      close();
      notify(plainError(e), 'error');
      refreshWorld().catch(() => undefined);
      return;
    }
    notify('Account created');
    const next = afterCreate(created);
    open(next === 'close' ? null : { kind: next, account: created });
  };

  const edit = async (account: Account, body: AccountPatch, setAsDefault: boolean) => {
    await Api.updateAccount(account.id, body);
    const change = defaultAfterEdit(account.id, account.id === defaultId, setAsDefault);
    if (change !== undefined) await Api.updateSettings({ default_account_id: change });
    await refreshWorld();
    notify('Account updated');
    close();
  };

  const updateBalance = async (account: Account, body: BalanceUpdateBody) => {
    await savedBalance(await Api.updateBalance(account.id, body));
    notify('Balance updated');
    close();
  };

  const switchMode = async (account: Account, body: ModeSwitch) => {
    await Api.ccSetMode(account.id, body);
    notify('Payment mode updated');
    await refreshWorld();
    close();
  };

  const setUpPaymentBill = async (account: Account, body: { cc_fixed_amount: number; cc_payment_account_id: number }) => {
    await Api.updateAccount(account.id, body);
    notify('Payment bill created');
    await refreshWorld().catch(() => undefined);
    close();
  };

  const setUpStatement = async (account: Account, body: StatementWindowBody) => {
    await Api.setStatementWindow(account.id, body);
    notify('Statement set up');
    await refreshWorld().catch(() => undefined);
    close();
  };

  // A failed default change or delete says so in a message.
  const makeDefault = async (account: Account) => {
    try {
      await savedSettings(await Api.updateSettings({ default_account_id: account.id }));
      notify(`${account.name} set as default account`);
    } catch (e) {
      notify(plainError(e), 'error');
    }
  };

  // The question lists what uses the account, so everything it uses is read
  // fresh first; without that list nothing is asked or deleted.
  const askDelete = async (account: Account) => {
    try {
      const [bills, incomeStreams, oneTimeIncome, oneTimeExpenses, transfers] = await Promise.all([
        Api.listBills(), Api.listAllIncomeStreams(), Api.listOneTimeIncome(), Api.listOneTimeExpenses(), Api.listOneTimeTransfers(),
      ]);
      const question = deletionQuestion(account, {
        accounts, defaultAccountId: defaultId, bills, incomeStreams, oneTimeIncome, oneTimeExpenses, transfers,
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

  return {
    defaultId,
    saves: { create, edit, updateBalance, switchMode, setUpPaymentBill, setUpStatement },
    makeDefault,
    deleting,
    askDelete,
    confirmDelete,
    cancelDelete: () => setDeleting(null),
  };
}

export type AccountSaves = ReturnType<typeof useAccountsData>['saves'];
