// After a pay-in-full card with a balance is created: what of that balance
// is already paid or already on a statement.
import { useState } from 'react';
import type { Account } from '../../answers';
import { StatementWindowFields } from '../../cards/StatementWindowFields';
import {
  emptyStatementForm, statementFormBody, statementRefused, type StatementForm, type StatementWindowBody,
} from '../../cards/statementForm';
import { Button } from '../../widgets/Button';
import { useSubmit } from '../../widgets/useSubmit';

export interface StatementSetupProps {
  account: Account;
  // Rejects with the error to show in the form.
  onDone: (body: StatementWindowBody) => Promise<void>;
  onSkip: () => void;
}

export function StatementSetup({ account, onDone, onSkip }: StatementSetupProps) {
  const [form, setForm] = useState<StatementForm>(emptyStatementForm);
  const { busy, error, submit } = useSubmit();
  const done = () => submit(() => onDone(statementFormBody(form)));

  return (
    <div className="setup-panel">
      <p className="panel-hint">
        <strong>{account.name}</strong> is set to pay off in full each month. If part of the balance is already paid or
        already posted, say so here so the forecast lands in the right months.
      </p>
      <StatementWindowFields balance={Math.abs(account.current_balance)} form={form} onChange={setForm} />
      {error && <div className="form-error" role="alert">{error}</div>}
      <div className="form-actions">
        <Button variant="secondary" onClick={onSkip}>Skip for now</Button>
        <Button disabled={busy || statementRefused(form)} onClick={() => void done()}>{busy ? 'Saving…' : 'Done'}</Button>
      </div>
    </div>
  );
}
