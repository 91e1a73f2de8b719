// Why the back end made no forecast, in words a person can act on. The
// reason is worked out from what the page knows (the stored end year against
// this month), never read out of the refusal's text; any other refusal is
// shown in the back end's own message (the store keeps it without the
// command's name in front).
import type { Settings } from '../answers';
import { parseYearMonth } from '../format/months';

export interface ProjectionRefusal {
  reason: string;
  // Where the way out is, when the page can take the person there.
  fix: 'settings' | null;
}

// The forecast runs through January of the end year, so that year must lie
// after this month's year.
export function endYearPassed(settings: Pick<Settings, 'projection_end_year'> | null, currentMonth: string): boolean {
  const year = settings?.projection_end_year;
  const now = parseYearMonth(currentMonth);
  return typeof year === 'number' && now !== null && year <= now.year;
}

export function projectionRefusal(
  error: string | null,
  settings: Pick<Settings, 'projection_end_year'> | null,
  currentMonth: string,
): ProjectionRefusal | null {
  if (error === null) return null;
  if (endYearPassed(settings, currentMonth)) {
    return {
      reason: `Your forecast was set to end in January ${settings!.projection_end_year}, which has passed, so there is nothing left to project. Choose a later end year in Settings.`,
      fix: 'settings',
    };
  }
  return { reason: `The forecast could not be made: ${error}`, fix: null };
}
