// Regular bills: the user's recurring expenses, created, edited and deleted
// here, with a seasonal bill's amount per calendar month and the scheduled
// payment changes of each bill. What the view reads and writes is
// `useBillsData`'s; the bills, accounts and projection come from the store.
import { fallbackAccount } from '../../fallback';
import { useState } from 'react';
import type { Account, Bill } from '../../answers';
import { isPayInFullCard } from '../../cards/debt';
import { paymentModeLabels } from '../../format/labels';
import { HelpBlock } from '../../shell/HelpBlock';
import type { ViewProps } from '../../shell/viewProps';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { Badge } from '../../widgets/Badge';
import { ConfirmDialog } from '../../widgets/overlays';
import { BillPanels, type BillPanel } from './BillPanels';
import { BillsTable } from './BillsTable';
import { useBillsData } from './useBillsData';
import '../view.css';
import './bills.css';

export function BillsView(_props: ViewProps) {
  const { bills, accounts, settings, projection } = useApp();
  const [panel, setPanel] = useState<BillPanel | null>(null);
  const [deleting, setDeleting] = useState<Bill | null>(null);
  const close = () => setPanel(null);
  const { schedules, create, update, remove, removeEntry } = useBillsData(close);

  return (
    <div className="view bills-view">
      <header className="view-head">
        <h1 className="view-title">Regular bills</h1>
        <Button onClick={() => setPanel({ kind: 'new' })}>+ Add bill</Button>
      </header>

      <BillsHelp />

      <div className="view-card">
        <BillsTable
          bills={bills}
          accounts={accounts}
          projection={projection}
          schedules={schedules}
          onEdit={(bill) => setPanel({ kind: 'edit', bill })}
          onSchedule={(bill) => setPanel({ kind: 'schedule', bill })}
          onSeasonal={(bill) => setPanel({ kind: 'seasonal', bill })}
          onDelete={setDeleting}
        />
      </div>

      <PayInFullCards accounts={accounts} />

      <BillPanels
        panel={panel}
        accounts={accounts}
        defaultAccountId={settings?.default_account_id ?? null}
        fallback={projection ? fallbackAccount(projection.fallback_account_ids) : undefined}
        schedules={schedules}
        onCreate={create}
        onUpdate={update}
        onRemoveEntry={(e) => void removeEntry(e)}
        onClose={close}
      />

      {deleting && (
        <ConfirmDialog
          message={
            <>
              Delete "{deleting.label}"?
              <br />
              This cannot be undone, and it will disappear from past months too. To stop a bill but keep its history, set an
              End month instead.
            </>
          }
          onConfirm={() => {
            setDeleting(null);
            void remove(deleting);
          }}
          onCancel={() => setDeleting(null)}
        />
      )}
    </div>
  );
}

function BillsHelp() {
  return (
    <HelpBlock viewKey="bills">
      <p>
        <strong>Bills</strong> are recurring expenses that leave your accounts on a schedule — rent, utilities,
        subscriptions, insurance, loan payments, and so on.
      </p>
      <p>
        <strong>Not sure if something is a Bill or an Account?</strong> Credit cards are Accounts (they carry a balance).
        The monthly payment you make toward a credit card is a Bill — but Tillora can auto-generate that payment for you
        when you set up a credit card account.
      </p>
      <p>
        Use <strong>Envelope bills</strong> for variable spending categories like groceries or gas — you record each
        purchase against a monthly budget cap. Use <strong>end month</strong> to stop a bill at a future date (like a
        lease that expires).
      </p>
    </HelpBlock>
  );
}

// Cards paid in full have no bill of their own to list: Cash Flow works
// their payment out each month.
function PayInFullCards({ accounts }: { accounts: readonly Account[] }) {
  const cards = accounts.filter(isPayInFullCard);
  if (cards.length === 0) return null;
  return (
    <ul className="pay-in-full-cards">
      {cards.map((a) => (
        <li key={a.id}>
          <span className="pay-in-full-name">{a.name}</span>
          <Badge variant="success">{paymentModeLabels.credit_card.full.badge}</Badge>
          <span className="muted">Calculated monthly · see Cash Flow for details</span>
        </li>
      ))}
    </ul>
  );
}
