// The delete question: what goes, and where everything that used the account
// goes from then on.
import type { Account } from '../../answers';
import { ConfirmDialog } from '../../widgets/overlays';
import { fallbackSentence, labelList, type DeletionQuestion } from './deletion';
import type { PendingDeletion } from './useAccountDeletion';

export function AccountDeleteDialog({ deleting, onConfirm, onCancel }: {
  deleting: PendingDeletion;
  onConfirm: (deleting: PendingDeletion) => void;
  onCancel: () => void;
}) {
  return (
    <ConfirmDialog
      message={<DeletionMessage account={deleting.account} question={deleting.question} />}
      onConfirm={() => onConfirm(deleting)}
      onCancel={onCancel}
    />
  );
}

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
      {question.plan && <p className="delete-plan" role="note">{question.plan}</p>}
      {question.warning && <p className="delete-warning" role="note">⚠ {question.warning}</p>}
    </>
  );
}
