// The summary card: where the chosen accounts start the month, what moves
// through them, and where they close.
import { useState, type ReactNode } from 'react';
import type { Account, Id } from '../../answers';
import { formatMoney } from '../../format/money';
import { formatMonthLong } from '../../format/months';
import { useOutsideClose } from '../../widgets/useOutsideClose';
import { summaryChoices, toggleSummaryAccount, transferMark, type Summary } from './summary';

export interface CashFlowSummaryCardProps {
  summary: Summary;
  monthKey: string;
  isCurrent: boolean;
  accounts: readonly Account[];
  chosen: readonly Id[];
  onChoose: (ids: Id[]) => void;
  pinned: boolean;
  onPin: (pinned: boolean) => void;
}

function Line({ label, value, tone, muted, title }: {
  label: ReactNode; value: number | null; tone?: 'positive' | 'negative'; muted?: boolean; title?: string;
}) {
  return (
    <div className={`cf-sum-row${muted ? ' is-muted' : ''}`} title={title}>
      <span className="cf-sum-label">{label}</span>
      <span className={`cf-sum-value mono${tone ? ` ${tone}` : ''}`}>{formatMoney(value)}</span>
    </div>
  );
}

const Divider = ({ thick }: { thick?: boolean }) => <hr className={`cf-sum-divider${thick ? ' is-thick' : ''}`} />;

function AccountChooser({ accounts, chosen, onChoose }: Pick<CashFlowSummaryCardProps, 'accounts' | 'chosen' | 'onChoose'>) {
  const [open, setOpen] = useState(false);
  const root = useOutsideClose<HTMLDivElement>(open, () => setOpen(false));

  const names = accounts.filter((a) => chosen.includes(a.id)).map((a) => a.name).join(', ');
  return (
    <div className="cf-sum-accounts" ref={root}>
      <button type="button" className="cf-sum-accounts-button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {names} ▾
      </button>
      {open && (
        <div className="cf-sum-accounts-pop" role="group" aria-label="Accounts in the summary">
          {summaryChoices(accounts).map((a) => (
            <label key={a.id} className="cf-sum-account">
              <input
                type="checkbox"
                checked={chosen.includes(a.id)}
                onChange={() => onChoose(toggleSummaryAccount(chosen, a.id))}
              />
              <span>{a.name}</span>
            </label>
          ))}
        </div>
      )}
    </div>
  );
}

function Closing({ summary: s }: { summary: Summary }) {
  if (s.kind === 'recorded') {
    return <p className="cf-sum-note">Only what was ticked off is recorded for a past month; its balances were not kept.</p>;
  }
  if (s.projectedClosing === null) {
    return <p className="cf-sum-note">This month is beyond the end of the projection, so there is no forecast for it.</p>;
  }
  return (
    <div className="cf-sum-row cf-sum-closing">
      <span className="cf-sum-label">{s.kind === 'items' ? 'Closing from these items' : 'Projected closing'}</span>
      <span className={`cf-sum-value mono ${s.projectedClosing >= 0 ? 'positive' : 'negative'}`}>
        {formatMoney(s.projectedClosing)}
      </span>
    </div>
  );
}

export function CashFlowSummaryCard(props: CashFlowSummaryCardProps) {
  const { summary: s, monthKey, isCurrent, pinned, onPin } = props;
  const hasTail = s.transfers.length > 0 || s.otherChanges !== 0;
  const recorded = s.kind === 'recorded';
  return (
    <section className={`cf-summary${isCurrent && pinned ? ' is-pinned' : ''}`} aria-label="Month summary">
      <div className="cf-sum-head">
        <h3 className="cf-sum-title">
          {isCurrent ? 'Remaining this month' : recorded ? `Recorded in ${formatMonthLong(monthKey)}` : formatMonthLong(monthKey)}
        </h3>
        {isCurrent && (
          <button
            type="button"
            className={`cf-pin${pinned ? ' is-on' : ''}`}
            title={pinned ? 'Unpin — let card scroll normally' : 'Pin card — stays visible while you scroll'}
            aria-pressed={pinned}
            onClick={() => onPin(!pinned)}
          >
            {pinned ? 'Pinned' : 'Pin'}
          </button>
        )}
      </div>
      <AccountChooser accounts={props.accounts} chosen={props.chosen} onChoose={props.onChoose} />
      {!recorded && <Line label="Starting balance" value={s.startingBalance} />}
      {!recorded && <Divider />}
      <Line label="+ Regular income" value={s.regularIncome} />
      {s.oneTimeIncome > 0 && <Line label="+ One-time income" value={s.oneTimeIncome} />}
      <Divider />
      <Line label="− Regular bills" value={s.regularBills} />
      {s.cardPayments > 0 && <Line label="− Credit card payments" value={s.cardPayments} />}
      {s.creditLinePayments > 0 && <Line label="− Line of credit payments" value={s.creditLinePayments} />}
      {s.oneTimeExpenses > 0 && <Line label="− One-time expenses" value={s.oneTimeExpenses} />}
      {hasTail && <Divider />}
      {s.transfers.map((t) => (
        <Line
          key={t.id}
          label={`${transferMark(t.effect)}${t.label}`}
          value={t.effect === 0 ? t.amount : Math.abs(t.effect)}
          muted={t.effect === 0}
        />
      ))}
      {s.otherChanges !== 0 && (
        <Line
          label={`${s.otherChanges > 0 ? '+' : '−'} Interest and other changes`}
          value={Math.abs(s.otherChanges)}
          title="What the forecast changes in these accounts beyond the items listed: interest, growth and payments into them."
        />
      )}
      {s.unkeptPayments > 0 && (
        <p className="cf-sum-note">
          {s.unkeptPayments === 1 ? 'One ticked card payment is' : `${s.unkeptPayments} ticked card payments are`} not
          counted above: the amount each paid when it was ticked was not kept.
        </p>
      )}
      <Divider thick />
      <Closing summary={s} />
      {s.rounding !== 0 && s.projectedClosing !== null && (
        <p className="cf-sum-note">
          Some amounts are kept to fractions of a cent, and each row above is rounded: together they come to{' '}
          {formatMoney(Math.abs(s.rounding))} {s.rounding > 0 ? 'less' : 'more'} than this closing.
        </p>
      )}
    </section>
  );
}
