// Accounts: where the user's money lives. Accounts are created, edited,
// re-balanced and deleted here, cards get their payment mode, and one
// checking or savings account is the default for bill pay. One side panel
// is open at a time; creating a card can chain a second one (its payment
// bill or its statement). What the view writes is `useAccountsData`'s
// and `useAccountDeletion`'s.
import { useState } from 'react';
import { HelpBlock } from '../../shell/HelpBlock';
import type { ViewProps } from '../../shell/viewProps';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { AccountDeleteDialog } from './AccountDeleteDialog';
import { AccountPanels } from './AccountPanels';
import { AccountsTable } from './AccountsTable';
import { useAccountDeletion } from './useAccountDeletion';
import { useAccountsData, type AccountPanel } from './useAccountsData';
import '../view.css';
import './accounts.css';

export function AccountsView({ openAdd }: ViewProps) {
  const { accounts } = useApp();
  const [panel, setPanel] = useState<AccountPanel | null>(openAdd ? { kind: 'new' } : null);
  const data = useAccountsData(setPanel);
  const { deleting, askDelete, confirmDelete, cancelDelete } = useAccountDeletion();
  const close = () => setPanel(null);

  return (
    <div className="view accounts-view">
      <header className="view-head">
        <h1 className="view-title">Accounts</h1>
        <Button onClick={() => setPanel({ kind: 'new' })}>+ Add account</Button>
      </header>

      <AccountsHelp />

      <div className="view-card">
        <AccountsTable
          accounts={accounts}
          defaultId={data.defaultId}
          onOpen={setPanel}
          onMakeDefault={(a) => void data.makeDefault(a)}
          onDelete={(a) => void askDelete(a)}
        />
      </div>

      <AccountPanels panel={panel} accounts={accounts} defaultId={data.defaultId} saves={data.saves} onClose={close} />

      {deleting && (
        <AccountDeleteDialog deleting={deleting} onConfirm={(d) => void confirmDelete(d)} onCancel={cancelDelete} />
      )}
    </div>
  );
}

function AccountsHelp() {
  return (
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
  );
}
