// What the page shows before the store is loaded: the boot screen while the
// boot load runs, and, when every attempt failed, the error that stopped it
// with a way to try again. An empty interface (or the first-run welcome)
// would tell a user whose data could not be read that nothing is stored.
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

export function BootErrorScreen({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <div className="boot-screen boot-error" role="alert">
      <Logo className="boot-logo" />
      <h1 className="boot-error-title">Tillora could not load your data</h1>
      <p className="boot-error-message mono">{message}</p>
      <Button onClick={onRetry}>Try again</Button>
    </div>
  );
}
