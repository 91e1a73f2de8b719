// The side panel Accounts has open, one at a time. Each kind keeps its own
// key, so a panel of another kind (a new card's chained payment bill or
// statement) opens afresh.
import type { Account, Id } from '../../answers';
import { SlidePanel } from '../../widgets/overlays';
import { AccountForm } from './AccountForm';
import { BalanceUpdateForm } from './BalanceUpdateForm';
import { PaymentBillSetup } from './PaymentBillSetup';
import { PaymentModeForm } from './PaymentModeForm';
import { StatementSetup } from './StatementSetup';
import type { AccountPanel, AccountSaves } from './useAccountsData';

export interface AccountPanelsProps {
  panel: AccountPanel | null;
  accounts: readonly Account[];
  defaultId: Id | null;
  saves: AccountSaves;
  onClose: () => void;
}

export function AccountPanels({ panel, accounts, defaultId, saves, onClose: close }: AccountPanelsProps) {
  switch (panel?.kind) {
    case 'new':
      return (
        <SlidePanel key="new" title="New account" onClose={close} adds>
          <AccountForm accounts={accounts} defaultAccountId={defaultId} onSave={saves.create} onCancel={close} />
        </SlidePanel>
      );
    case 'edit':
      return (
        <SlidePanel key="edit" title="Edit account" onClose={close}>
          <AccountForm
            account={panel.account}
            accounts={accounts}
            defaultAccountId={defaultId}
            onSave={(body, setAsDefault) => saves.edit(panel.account, body, setAsDefault)}
            onCancel={close}
          />
        </SlidePanel>
      );
    case 'balance':
      return (
        // A balance recorded again as it stands is news: the date it was
        // last confirmed.
        <SlidePanel key="balance" title="Update balance" onClose={close} width={380} adds>
          <BalanceUpdateForm account={panel.account} onSave={(body) => saves.updateBalance(panel.account, body)} onCancel={close} />
        </SlidePanel>
      );
    case 'mode':
      return (
        <SlidePanel key="mode" title="Change payment mode" onClose={close} width={420}>
          <PaymentModeForm account={panel.account} onSave={(body) => saves.switchMode(panel.account, body)} onCancel={close} />
        </SlidePanel>
      );
    case 'paymentBill':
      return (
        <SlidePanel key="paymentBill" title="Set up payment bill" onClose={close} width={460}>
          <PaymentBillSetup
            account={panel.account}
            accounts={accounts}
            onDone={(body) => saves.setUpPaymentBill(panel.account, body)}
            onSkip={close}
          />
        </SlidePanel>
      );
    case 'statement':
      return (
        <SlidePanel key="statement" title="Statement setup" onClose={close} width={460}>
          <StatementSetup account={panel.account} onDone={(body) => saves.setUpStatement(panel.account, body)} onSkip={close} />
        </SlidePanel>
      );
    default:
      return null;
  }
}
