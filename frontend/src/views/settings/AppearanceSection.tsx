// Settings' theme choice, applied and kept at once.
import { useState } from 'react';
import { applyTheme, readTheme, type Theme } from '../../shell/theme';

const themes: readonly { id: Theme; label: string; description: string }[] = [
  { id: 'spring', label: '🌸 Spring', description: 'Bright, warm, growth-oriented' },
  { id: 'night', label: '🌺 Night', description: 'Refined dark mode' },
];

export function AppearanceSection() {
  const [theme, setTheme] = useState<Theme>(readTheme);
  const pickTheme = (t: Theme) => {
    applyTheme(t);
    setTheme(t);
  };
  return (
    <section className="card settings-section">
      <h2 className="settings-heading">Appearance</h2>
      <p className="settings-line">
        Choose a theme. Spring is bright and growth-oriented. Night is the classic dark mode.
      </p>
      <div className="theme-choices">
        {themes.map((t) => (
          <button
            type="button"
            key={t.id}
            className={`theme-choice${theme === t.id ? ' is-current' : ''}`}
            aria-pressed={theme === t.id}
            onClick={() => pickTheme(t.id)}
          >
            <span className="theme-choice-label">{t.label}</span>
            <span className="theme-choice-description">{t.description}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
