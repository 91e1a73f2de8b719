// What the page shows before the store is loaded: the boot screen while the
// boot load runs, and, when every attempt failed, the error that stopped it
// with a way to try again. An empty interface (or the first-run welcome)
// would tell a user whose data could not be read that nothing is stored.
import { lastingBootProblem } from '../store/boot';
import type { BootError } from '../store/appState';
import { Button } from '../widgets/Button';
import { Spinner } from '../widgets/Spinner';
import { Logo } from './Logo';

export function BootScreen() {
  return (
    <div className="boot-screen">
      <Logo className="boot-logo" />
      <Spinner size="lg" />
    </div>
  );
}

// A lasting problem is told in the back end's plain words (what happened,
// where, what to do); any other failure shows its text as it came.
export function BootErrorScreen({ error, onRetry }: { error: BootError; onRetry: () => void }) {
  const lasting = lastingBootProblem(error.code);
  return (
    <div className="boot-screen boot-error" role="alert">
      <Logo className="boot-logo" />
      <h1 className="boot-error-title">{lasting?.title ?? 'Tillora could not load your data'}</h1>
      <p className={`boot-error-message${lasting ? '' : ' mono'}`}>{error.message}</p>
      {(lasting?.canRetry ?? true) && <Button onClick={onRetry}>Try again</Button>}
    </div>
  );
}
