// Accounts' table: each account with its bill-pay default, type and payment
// mode, balance and row buttons; a click on a row edits the account.
import type { ReactNode } from 'react';
import type { Account, CardPaymentType, Id, LinePaymentType } from '../../answers';
import { isDebtType } from '../../cards/debt';
import { formatMoney } from '../../format/money';
import { Badge } from '../../widgets/Badge';
import { Button } from '../../widgets/Button';
import { DataTable, type DataColumn } from '../../widgets/DataTable';
import { accountTypeLabel, balanceDisplay, canBeDefault, paymentModeBadge } from './accountRules';
import type { AccountPanel } from './useAccountsData';

// A mode's badge colour: paid in full is the good news, the minimum a note.
const modeVariant: Partial<Record<CardPaymentType | LinePaymentType, 'success' | 'info'>> = { full: 'success', minimum: 'info' };

export interface AccountsTableProps {
  accounts: readonly Account[];
  defaultId: Id | null;
  onOpen: (panel: AccountPanel) => void;
  onMakeDefault: (account: Account) => void;
  onDelete: (account: Account) => void;
}

export function AccountsTable({ accounts, defaultId, onOpen, onMakeDefault, onDelete }: AccountsTableProps) {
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
            <Button size="sm" variant="ghost" title="Set as default account for bill pay" onClick={() => onMakeDefault(a)}>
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
          <Button size="sm" variant="secondary" onClick={() => onOpen({ kind: 'balance', account: a })}>Update balance</Button>
          {a.type === 'credit_card' && (
            <Button size="sm" variant="secondary" onClick={() => onOpen({ kind: 'mode', account: a })}>Change mode</Button>
          )}
          <Button size="sm" variant="ghost" onClick={() => onOpen({ kind: 'edit', account: a })}>Edit</Button>
          <Button size="sm" variant="danger" onClick={() => onDelete(a)}>Delete</Button>
        </Stop>
      ),
    },
  ];

  return (
    <DataTable
      columns={columns}
      rows={accounts}
      onRowClick={(a) => onOpen({ kind: 'edit', account: a })}
      emptyMessage="Plant your first seed — add a checking account to begin."
    />
  );
}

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

// Controls inside a clickable row act on their own, without opening the row.
function Stop({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <div className={className} onClick={(e) => e.stopPropagation()}>
      {children}
    </div>
  );
}
