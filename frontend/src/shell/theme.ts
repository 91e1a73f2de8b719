// The two colour themes. The page root's `data-theme` attribute picks the
// palette (stylesheet: theme.css); the choice is kept under `tillora_theme`.
import { readStorage, writeStorage } from '../storage';

export type Theme = 'spring' | 'night';

export const THEME_KEY = 'tillora_theme';

// Anything but a stored "night" (nothing stored, an empty or unknown text,
// storage that fails) is spring.
export function readTheme(): Theme {
  return readStorage(THEME_KEY) === 'night' ? 'night' : 'spring';
}

export function applyTheme(theme: Theme): void {
  document.documentElement.setAttribute('data-theme', theme);
  writeStorage(THEME_KEY, theme);
}
