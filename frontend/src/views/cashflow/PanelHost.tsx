// The side panel of Cash Flow's open editor: which editor a row or an add
// button opened, with its title, width and messages.
import type { ReactNode } from 'react';
import type {
  Account, ChecklistBill, ChecklistIncome, ChecklistOneTimeExpense, ChecklistOneTimeIncome, ChecklistTransfer, Id,
} from '../../answers';
import { SlidePanel } from '../../widgets/overlays';
import type { MonthClass } from './months';
import { BillEditForm } from './editors/BillEditForm';
import { EnvelopeSpendingPanel } from './editors/EnvelopeSpendingPanel';
import { IncomeStreamEditForm } from './editors/IncomeStreamEditForm';
import { OneTimeAddForm, OneTimeEditForm, type OneTimeKind } from './editors/OneTimeForms';
import { PayDifferentDialog } from './editors/PayDifferentDialog';
import { TransferAddForm, TransferEditForm } from './editors/TransferForms';

// An open editor keeps the month it was opened from: a month chosen while it
// is open changes the list behind it, never what the editor saves.
export type Panel = { monthKey: string } & PanelKind;
export type PanelKind =
  | { type: 'bill'; bill: ChecklistBill }
  | { type: 'envelope'; bill: ChecklistBill }
  | { type: 'pay'; bill: ChecklistBill }
  | { type: 'income'; entry: ChecklistIncome }
  | { type: 'one_time'; kind: OneTimeKind; item: ChecklistOneTimeIncome | ChecklistOneTimeExpense }
  | { type: 'add'; kind: OneTimeKind }
  | { type: 'transfer'; transfer: ChecklistTransfer }
  | { type: 'add_transfer' };

export interface PanelHostProps {
  panel: Panel;
  monthKey: string;
  cls: MonthClass;
  accounts: readonly Account[];
  // The bills whose payment the projection computes.
  computedBills: ReadonlySet<Id>;
  cardBills: ReadonlySet<Id>;
  // Closes the panel, shows the message, reloads the month and the store.
  finish: (message: string) => void;
  // A spending entry was added or removed: reload without closing.
  spent: () => void;
  close: () => void;
  openAdd: (kind: OneTimeKind) => void;
}

// The side panel of the open editor, with its title, width and messages.
export function PanelHost({ panel, monthKey, cls, accounts, computedBills, cardBills, finish, spent, close, openAdd }: PanelHostProps) {
  const saved = () => finish('Changes saved');
  const deleted = () => finish('Deleted');
  let title: string;
  let width: number | undefined;
  let body: ReactNode;
  switch (panel.type) {
    case 'envelope':
      title = `${panel.bill.label} — Spending`;
      width = 440;
      body = <EnvelopeSpendingPanel bill={panel.bill} monthKey={monthKey} onSave={spent} onClose={close} />;
      break;
    case 'bill':
      title = 'Edit bill';
      body = (
        <BillEditForm bill={panel.bill} computedBills={computedBills} cardBills={cardBills} payee={accounts.find((a) => a.id === panel.bill.pay_to_account_id)} monthKey={monthKey} cls={cls} onSave={saved} onDelete={deleted} onClose={close} />
      );
      break;
    case 'pay':
      title = `Pay different amount — ${panel.bill.label}`;
      width = 420;
      body = (
        <PayDifferentDialog bill={panel.bill} monthKey={monthKey} accounts={accounts} onSave={() => finish('Payment updated')} />
      );
      break;
    case 'income':
      title = 'Edit income stream';
      body = (
        <IncomeStreamEditForm
          entry={panel.entry}
          monthKey={monthKey}
          onSave={saved}
          onDelete={deleted}
          onClose={close}
          onAddOneTimeIncome={() => openAdd('one_time_income')}
        />
      );
      break;
    case 'one_time':
      title = panel.kind === 'one_time_income' ? 'Edit income event' : 'Edit expense';
      body = <OneTimeEditForm item={panel.item} kind={panel.kind} onSave={saved} onDelete={deleted} onClose={close} />;
      break;
    case 'add':
      title = panel.kind === 'one_time_income' ? 'Add income event' : 'Add expense';
      body = <OneTimeAddForm kind={panel.kind} monthKey={monthKey} onSave={() => finish('Event added')} onClose={close} />;
      break;
    case 'transfer':
      title = 'Edit transfer';
      body = (
        <TransferEditForm
          transfer={panel.transfer}
          accounts={accounts}
          onSave={() => finish('Transfer updated')}
          onDelete={() => finish('Transfer deleted')}
          onClose={close}
        />
      );
      break;
    case 'add_transfer':
      title = 'Add transfer';
      body = <TransferAddForm monthKey={monthKey} accounts={accounts} onSave={() => finish('Transfer added')} onClose={close} />;
      break;
  }
  return (
    <SlidePanel title={title} onClose={close} width={width} adds={panel.type === 'add' || panel.type === 'add_transfer'}>
      {body}
    </SlidePanel>
  );
}
