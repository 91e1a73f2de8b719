// The tiles of the chosen accounts: each shows its real balance and one
// status line and opens the quick balance update; a gear chooses the
// accounts shown.
import { useEffect, useState } from 'react';
import type { Account, Bill, Projection } from '../../answers';
import { formatMoney } from '../../format/money';
import { currentMonthKey } from '../../format/months';
import { FlowerBurst } from '../../widgets/FlowerBurst';
import { GearMenu } from './GearMenu';
import { prefKeys, readPref, writeListPref } from './prefs';
import { QuickBalanceUpdate } from './QuickBalanceUpdate';
import {
  defaultStatusAccounts, readIdList, tileAccounts, tileBalance, tileStatus, type TileStatus,
} from './tiles';
import { useTilePaid, useTileSchedules } from './useAccountTiles';

export const BURST_MS = 900;

export interface AccountTilesProps {
  accounts: readonly Account[];
  bills: readonly Bill[];
  // The projection the page shows: payoff months are read from it.
  projection: Projection | null;
  onUpdated: () => void;
}

export function AccountTiles({ accounts, bills, projection, onUpdated }: AccountTilesProps) {
  const schedules = useTileSchedules(bills);
  const [stored, setStored] = useState(() => readIdList(readPref(prefKeys.statusAccounts)));
  const [open, setOpen] = useState<Account | null>(null);
  const [burst, setBurst] = useState<number | null>(null);


  useEffect(() => {
    if (burst === null) return;
    const timer = setTimeout(() => setBurst(null), BURST_MS);
    return () => clearTimeout(timer);
  }, [burst]);

  const chosen = stored ?? defaultStatusAccounts(accounts);
  const tiles = tileAccounts(chosen, accounts);
  const paid = useTilePaid(tiles, bills);
  const chosenExisting = accounts.filter((a) => chosen.includes(String(a.id)));
  const today = new Date();
  const month = currentMonthKey();

  const toggleChosen = (id: string) => {
    const next = chosen.includes(id) ? chosen.filter((x) => x !== id) : [...chosen, id];
    writeListPref(prefKeys.statusAccounts, next);
    setStored(next);
  };

  return (
    <div className="account-tiles">
      <div className="account-tiles-grid">
        {tiles.map((account) => {
          const status = tileStatus(account, bills, schedules, month, today, projection, paid);
          const balance = tileBalance(account);
          return (
            <button
              key={account.id}
              type="button"
              className={`account-tile${statusClass(status)}`}
              title={`Click to update ${account.name}`}
              onClick={() => setOpen(account)}
            >
              <span className="account-tile-name">{account.name}</span>
              <span className={`account-tile-balance mono${balance < 0 ? ' negative' : ''}`}>{formatMoney(balance)}</span>
              <StatusLine status={status} />
              <FlowerBurst active={burst === account.id} />
            </button>
          );
        })}
      </div>
      <GearMenu title="Choose which accounts to show" className="tile-chooser-list">
        {accounts.map((a) => {
          const id = String(a.id);
          const checked = chosen.includes(id);
          return (
            <label key={a.id} className="dash-popover-check">
              <input
                type="checkbox"
                checked={checked}
                disabled={checked && chosenExisting.length <= 1}
                onChange={() => toggleChosen(id)}
              />
              <span>{a.name}</span>
            </label>
          );
        })}
      </GearMenu>
      {open && (
        <QuickBalanceUpdate
          account={open}
          onClose={() => setOpen(null)}
          onSaved={() => {
            setOpen(null);
            setBurst(open.id);
            onUpdated();
          }}
        />
      )}
    </div>
  );
}

function statusClass(status: TileStatus): string {
  if (status.kind === 'setup') return ' needs-setup';
  if (status.kind === 'freshness' && status.stale) return ' is-stale';
  return '';
}

function StatusLine({ status }: { status: TileStatus }) {
  switch (status.kind) {
    case 'schedule':
      return (
        <span className="account-tile-status" title={status.title}>
          <span className={`chip chip-${status.tone}`}>{status.chip}</span>{` · ${status.amount}`}
        </span>
      );
    case 'freshness':
      return <span className={`account-tile-status${status.stale ? ' stale' : ''}`}>{status.text}</span>;
    case 'payoff':
      return <span className="account-tile-status status-payoff" title={status.title}>{status.text}</span>;
    default:
      return <span className={`account-tile-status status-${status.kind}`}>{status.text}</span>;
  }
}
