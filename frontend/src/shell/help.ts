// The help preferences: one switch for all views, and each view's panel
// open or closed.
import { readStorage, writeStorage } from '../storage';

export const HELP_SHOW_KEY = 'help_show_toggle';
export const HELP_VISIBLE_PREFIX = 'help_visible_';

export type HelpViewKey = 'dashboard' | 'accounts' | 'income' | 'bills' | 'events' | 'prune' | 'harvest';

// Absent (or unreadable) means shown; only "false" hides help.
export function readHelpShown(): boolean {
  return readStorage(HELP_SHOW_KEY) !== 'false';
}

export function writeHelpShown(shown: boolean): void {
  writeStorage(HELP_SHOW_KEY, shown ? 'true' : 'false');
}

export function readHelpOpen(viewKey: HelpViewKey): boolean {
  return readStorage(HELP_VISIBLE_PREFIX + viewKey) === 'true';
}

export function writeHelpOpen(viewKey: HelpViewKey, open: boolean): void {
  writeStorage(HELP_VISIBLE_PREFIX + viewKey, open ? 'true' : 'false');
}
