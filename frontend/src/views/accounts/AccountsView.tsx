// Accounts: where the user's money lives. Accounts are created, edited,
// re-balanced and deleted here, cards get their payment mode, and one
// checking or savings account is the default for bill pay. One side panel
// is open at a time; creating a card can chain a second one (its payment
// bill or its statement). Every save reloads the whole store.
import { useState, type ReactNode } from 'react';
import { Api } from '../../api';
import type { Account, CardPaymentType, LinePaymentType } from '../../answers';
import { isDebtType } from '../../cards/debt';
import type { StatementWindowBody } from '../../cards/statementForm';
import { formatMoney } from '../../format/money';
import { HelpBlock } from '../../shell/HelpBlock';
import type { ViewProps } from '../../shell/viewProps';
import { useApp } from '../../store/AppProvider';
import { plainError } from '../../format/errors';
import { Button } from '../../widgets/Button';
import { Badge } from '../../widgets/Badge';
import { DataTable, type DataColumn } from '../../widgets/DataTable';
import { ConfirmDialog, SlidePanel } from '../../widgets/overlays';
import { AccountForm } from './AccountForm';
import {
  accountTypeLabel, afterCreate, balanceDisplay, canBeDefault, defaultAfterEdit, paymentModeBadge, type AccountPatch,
  type BalanceUpdateBody, type NewAccountBody,
} from './accountRules';
import { BalanceUpdateForm } from './BalanceUpdateForm';
import { PaymentBillSetup } from './PaymentBillSetup';
import { PaymentModeForm, type ModeSwitch } from './PaymentModeForm';
import { StatementSetup } from './StatementSetup';
import { deletedMessage, deletionQuestion, fallbackSentence, labelList, type DeletionQuestion } from './deletion';
import '../view.css';
import './accounts.css';

type Panel =
  | { kind: 'new' }
  | { kind: 'edit' | 'balance' | 'mode' | 'paymentBill' | 'statement'; account: Account };

// A mode's badge colour: paid in full is the good news, the minimum a note.
const modeVariant: Partial<Record<CardPaymentType | LinePaymentType, 'success' | 'info'>> = { full: 'success', minimum: 'info' };

function TypeCell({ account }: { account: Account }) {
  const debt = isDebtType(account.type);
  const mode = paymentModeBadge(account);
  return (
    <span className="badge-row">
      <Badge variant={debt ? 'danger' : 'neutral'}>{accountTypeLabel(account.type)}</Badge>
      {mode && <Badge variant={modeVariant[mode.mode]}>{mode.text}</Badge>}
    </span>
  );
}

function BalanceCell({ account }: { account: Account }) {
  const { amount, negative } = balanceDisplay(account);
  return (
    <span className={`mono${negative ? ' negative' : ''}`}>
      {negative ? '−' : ''}
      {formatMoney(amount)}
    </span>
  );
}

export function AccountsView({ openAdd }: ViewProps) {
  const { accounts, settings, refreshWorld, savedSettings, savedBalance, notify } = useApp();
  const [panel, setPanel] = useState<Panel | null>(openAdd ? { kind: 'new' } : null);
  const [deleting, setDeleting] = useState<{ account: Account; question: DeletionQuestion } | null>(null);
  const defaultId = settings?.default_account_id ?? null;
  const close = () => setPanel(null);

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
    setPanel(next === 'close' ? null : { kind: next, account: created });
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

  const remove = async (account: Account, question: DeletionQuestion) => {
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

  const columns: DataColumn<Account>[] = [
    { key: 'name', label: 'Account', clip: (a) => a.name, render: (a) => <span className="account-name">{a.name}</span> },
    {
      key: 'billpay',
      label: 'Bill pay',
      render: (a) =>
        !canBeDefault(a.type) ? null : a.id === defaultId ? (
          <Stop>
            <Button size="sm" variant="ghost" disabled title="Default account for bill pay">★ Default</Button>
          </Stop>
        ) : (
          <Stop>
            <Button size="sm" variant="ghost" title="Set as default account for bill pay" onClick={() => void makeDefault(a)}>
              ☆ Set default
            </Button>
          </Stop>
        ),
    },
    { key: 'type', label: 'Type', render: (a) => <TypeCell account={a} /> },
    { key: 'balance', label: 'Balance', align: 'right', render: (a) => <BalanceCell account={a} /> },
    { key: 'updated', label: 'Updated', render: (a) => <span className="muted">{(a.balance_updated_at ?? '').slice(0, 10)}</span> },
    {
      key: 'actions',
      label: '',
      align: 'right',
      render: (a) => (
        <Stop className="row-actions">
          <Button size="sm" variant="secondary" onClick={() => setPanel({ kind: 'balance', account: a })}>Update balance</Button>
          {a.type === 'credit_card' && (
            <Button size="sm" variant="secondary" onClick={() => setPanel({ kind: 'mode', account: a })}>Change mode</Button>
          )}
          <Button size="sm" variant="ghost" onClick={() => setPanel({ kind: 'edit', account: a })}>Edit</Button>
          <Button size="sm" variant="danger" onClick={() => void askDelete(a)}>Delete</Button>
        </Stop>
      ),
    },
  ];

  return (
    <div className="view accounts-view">
      <header className="view-head">
        <h1 className="view-title">Accounts</h1>
        <Button onClick={() => setPanel({ kind: 'new' })}>+ Add account</Button>
      </header>

      <HelpBlock viewKey="accounts">
        <p>
          <strong>Accounts</strong> are the places your money actually lives — checking, savings, investments, and credit
          cards. They carry real balances that anchor your forecast.
        </p>
        <p>
          <strong>Credit cards belong here, not in Bills.</strong> Add your credit card as an account so Tillora can track
          its balance and project payoff. Bills is for recurring expenses like utilities, subscriptions, and insurance.
        </p>
        <p>
          Update balances regularly (weekly is ideal) to keep your forecast accurate. Click any account row to edit it,
          or use the Dashboard tiles for quick updates.
        </p>
      </HelpBlock>

      <div className="view-card">
        <DataTable
          columns={columns}
          rows={accounts}
          onRowClick={(a) => setPanel({ kind: 'edit', account: a })}
          emptyMessage="Plant your first seed — add a checking account to begin."
        />
      </div>

      {panel?.kind === 'new' && (
        <SlidePanel title="New account" onClose={close}>
          <AccountForm accounts={accounts} defaultAccountId={defaultId} onSave={create} onCancel={close} />
        </SlidePanel>
      )}
      {panel?.kind === 'edit' && (
        <SlidePanel title="Edit account" onClose={close}>
          <AccountForm
            account={panel.account}
            accounts={accounts}
            defaultAccountId={defaultId}
            onSave={(body, setAsDefault) => edit(panel.account, body, setAsDefault)}
            onCancel={close}
          />
        </SlidePanel>
      )}
      {panel?.kind === 'balance' && (
        <SlidePanel title="Update balance" onClose={close} width={380}>
          <BalanceUpdateForm account={panel.account} onSave={(body) => updateBalance(panel.account, body)} onCancel={close} />
        </SlidePanel>
      )}
      {panel?.kind === 'mode' && (
        <SlidePanel title="Change payment mode" onClose={close} width={420}>
          <PaymentModeForm account={panel.account} onSave={(body) => switchMode(panel.account, body)} onCancel={close} />
        </SlidePanel>
      )}
      {panel?.kind === 'paymentBill' && (
        <SlidePanel title="Set up payment bill" onClose={close} width={460}>
          <PaymentBillSetup
            account={panel.account}
            accounts={accounts}
            onDone={(body) => setUpPaymentBill(panel.account, body)}
            onSkip={close}
          />
        </SlidePanel>
      )}
      {panel?.kind === 'statement' && (
        <SlidePanel title="Statement setup" onClose={close} width={460}>
          <StatementSetup account={panel.account} onDone={(body) => setUpStatement(panel.account, body)} onSkip={close} />
        </SlidePanel>
      )}

      {deleting && (
        <ConfirmDialog
          message={<DeletionMessage account={deleting.account} question={deleting.question} />}
          onConfirm={() => void remove(deleting.account, deleting.question)}
          onCancel={() => setDeleting(null)}
        />
      )}
    </div>
  );
}

// The delete question: what goes, and where everything that used the account
// goes from then on.
function DeletionMessage({ account, question }: { account: Account; question: DeletionQuestion }) {
  const fallback = fallbackSentence(account, question);
  return (
    <>
      Delete "{account.name}"?
      <br />
      This cannot be undone. Its balance history will be deleted.
      {fallback && <p className="delete-fallback">{fallback}</p>}
      {question.groups.length === 0 ? (
        <p>Nothing else uses this account.</p>
      ) : (
        <ul className="delete-effects">
          {question.groups.map((g) => (
            <li key={g.what}>
              {g.what}: {labelList(g.labels)} — {g.outcome}.
            </li>
          ))}
        </ul>
      )}
      {question.warning && <p className="delete-warning" role="note">⚠ {question.warning}</p>}
    </>
  );
}

// Controls inside a clickable row act on their own, without opening the row.
function Stop({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <div className={className} onClick={(e) => e.stopPropagation()}>
      {children}
    </div>
  );
}
