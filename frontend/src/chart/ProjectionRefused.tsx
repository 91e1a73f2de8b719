// The notice shown in place of a forecast the back end refused: its reason
// and, when there is one, the way out.
import { useApp } from '../store/AppProvider';
import { currentMonthKey } from '../format/months';
import { Button } from '../widgets/Button';
import { projectionRefusal } from './refusal';

export function ProjectionRefused({ onOpenSettings }: { onOpenSettings?: () => void }) {
  const { projectionError, settings } = useApp();
  const refusal = projectionRefusal(projectionError, settings, currentMonthKey());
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
