// The notice shown in place of a forecast the back end refused: its reason
// and, when there is one, the way out. The view works out the refusal from
// its store (`projectionRefusal`, ./refusal.ts).
import { Button } from '../widgets/Button';
import type { ProjectionRefusal } from './refusal';

export function ProjectionRefused({ refusal, onOpenSettings }: { refusal: ProjectionRefusal | null; onOpenSettings?: () => void }) {
  if (!refusal) return null;
  return (
    <div className="projection-refused" role="alert">
      <p>{refusal.reason}</p>
      {refusal.fix === 'settings' && onOpenSettings && (
        <Button size="sm" variant="secondary" onClick={onOpenSettings}>Open Settings</Button>
      )}
    </div>
  );
}
