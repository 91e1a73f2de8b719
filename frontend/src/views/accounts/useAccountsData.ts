// What Accounts writes: each save with its message and the panel it leaves
// open (a new card can chain its payment bill or its statement), and the
// default account. Every save reloads the whole store.
import { Api } from '../../api';
import type { Account } from '../../answers';
import type { StatementWindowBody } from '../../cards/statementForm';
import { plainError } from '../../format/errors';
import { useApp } from '../../store/AppProvider';
import { afterCreate, defaultAfterEdit, type AccountPatch, type BalanceUpdateBody, type NewAccountBody } from './accountRules';
import type { ModeSwitch } from '../../cards/modeSwitch';

// What a mode switch would delete, asked before it is sent.
export { useModeSwitchLoss } from '../../cards/useModeSwitchLoss';

// The side panel Accounts has open (drawn by AccountPanels).
export type AccountPanel =
  | { kind: 'new' }
  | { kind: 'edit' | 'balance' | 'mode' | 'paymentBill' | 'statement'; account: Account };

// `open` shows a panel, or with null closes the one open.
export function useAccountsData(open: (panel: AccountPanel | null) => void) {
  const { settings, refreshWorld, savedSettings, savedBalance, notify } = useApp();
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

  // A failed default change says so in a message.
  const makeDefault = async (account: Account) => {
    try {
      await savedSettings(await Api.updateSettings({ default_account_id: account.id }));
      notify(`${account.name} set as default account`);
    } catch (e) {
      notify(plainError(e), 'error');
    }
  };

  return {
    defaultId,
    saves: { create, edit, updateBalance, switchMode, setUpPaymentBill, setUpStatement },
    makeDefault,
  };
}

export type AccountSaves = ReturnType<typeof useAccountsData>['saves'];
