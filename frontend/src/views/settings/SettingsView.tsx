// Settings: the forecast horizon (stored by the back end), the dashboard
// table's month count (stored here on Save), and the help switch and theme,
// which apply and are kept at once, without Save.
import { useEffect, useRef, useState } from 'react';
import { Api, HTTP_BASE, inShell } from '../../api';
import type { Settings } from '../../answers';
import { readHelpShown, writeHelpShown } from '../../shell/help';
import { applyTheme, readTheme, type Theme } from '../../shell/theme';
import type { ViewProps } from '../../shell/viewProps';
import { useApp } from '../../store/AppProvider';
import { Button } from '../../widgets/Button';
import { Field, MoneyInput, Select, Toggle } from '../../widgets/form';
import { useSubmit } from '../../widgets/useSubmit';
import { useDirty } from '../../widgets/unsaved';
import { plainError } from '../../format/errors';
import { readEndYear } from '../../format/inputRules';
import { currentYearMonth } from '../../format/months';
import {
  DEFAULT_HORIZON_YEARS, endYearForChoice, horizonCallout, horizonChoiceFor, horizonOptions, readTableMonths,
  tableMonthOptions, writeTableMonths, type HorizonCallout, type HorizonChoice,
} from './settingsRules';
import '../../widgets/page.css';
import './settings.css';

const themes: readonly { id: Theme; label: string; description: string }[] = [
  { id: 'spring', label: '🌸 Spring', description: 'Bright, warm, growth-oriented' },
  { id: 'night', label: '🌺 Night', description: 'Refined dark mode' },
];

interface Horizon {
  // The last end year the form can send; the callout shows it.
  endYear: number;
  choice: HorizonChoice;
  // The custom field's text, and why it is no end year (null when it is).
  customText: string;
  reason: string | null;
}

function horizonOf(endYear: number, thisYear: number): Horizon {
  return { endYear, choice: horizonChoiceFor(endYear, thisYear), customText: String(endYear), reason: null };
}

const storedEndYear = (settings: Settings, thisYear: number) =>
  settings.projection_end_year ?? thisYear + DEFAULT_HORIZON_YEARS;

function Callout({ callout }: { callout: HorizonCallout }) {
  if (callout.kind === 'passed') {
    return (
      <div className="settings-callout" role="alert">
        Your forecast was set to end in <strong>{callout.endYear}</strong>, which has passed, so no forecast can
        be made. Choose a later year above.
      </div>
    );
  }
  return (
    <div className="settings-callout">
      <span aria-hidden="true">🌸</span>{' '}
      {callout.kept ? 'Still projecting ' : 'Projecting '}
      <strong>{callout.span}</strong> — {callout.from} through <strong>{callout.through}</strong>
      {callout.kept ? ', until a year that can be used is entered.' : '.'}
    </div>
  );
}

export function SettingsView(_props: ViewProps) {
  const { settings, savedSettings, notify } = useApp();
  const thisMonth = currentYearMonth();
  const thisYear = thisMonth.year;
  const [horizon, setHorizon] = useState<Horizon>(() =>
    settings
      ? horizonOf(storedEndYear(settings, thisYear), thisYear)
      : { endYear: thisYear + DEFAULT_HORIZON_YEARS, choice: DEFAULT_HORIZON_YEARS, customText: '', reason: null },
  );
  // The stored horizon is taken once, when the settings are first known.
  const settingsTaken = useRef(settings !== null);
  useEffect(() => {
    if (settings === null || settingsTaken.current) return;
    settingsTaken.current = true;
    setHorizon(horizonOf(storedEndYear(settings, thisYear), thisYear));
  }, [settings, thisYear]);

  const [tableMonths, setTableMonths] = useState(readTableMonths);
  // What "Save settings" last stored (or what was stored on showing): a
  // difference from it is asked about before the view is left.
  const [storedTableMonths, setStoredTableMonths] = useState(readTableMonths);
  const storedYear = settings ? storedEndYear(settings, thisYear) : null;
  const [theme, setTheme] = useState<Theme>(readTheme);
  const [helpShown, setHelpShown] = useState(readHelpShown);
  // A refused horizon says why beside its field; the rest of the save is kept.
  const { busy: saving, error, setError, submit } = useSubmit();

  const choose = (value: string) => {
    const choice: HorizonChoice = value === 'custom' ? 'custom' : Number(value);
    setHorizon((h) => {
      const endYear = endYearForChoice(choice, thisYear, h.endYear);
      return { endYear, choice, customText: String(endYear), reason: null };
    });
    setError(null);
  };
  const typeCustom = (text: string) => {
    const read = readEndYear(text, thisYear);
    setHorizon((h) => ({ ...h, customText: text, endYear: read.value ?? h.endYear, reason: read.reason }));
    setError(null);
  };
  const horizonRefused = horizon.choice === 'custom' && horizon.reason !== null;
  const horizonChanged = storedYear !== null && (horizon.endYear !== storedYear || horizonRefused);
  useDirty(tableMonths !== storedTableMonths || horizonChanged);

  const pickTheme = (t: Theme) => {
    applyTheme(t);
    setTheme(t);
  };
  const switchHelp = (on: 0 | 1) => {
    writeHelpShown(on === 1);
    setHelpShown(on === 1);
  };

  // The table months are kept first, whatever becomes of the horizon: a
  // year the form or the command refuses loses nothing else of the save.
  const save = () => {
    writeTableMonths(tableMonths);
    setStoredTableMonths(tableMonths);
    if (horizonRefused) {
      setError(`The end year was not saved: ${horizon.reason}. The display settings were saved.`);
      return;
    }
    return submit(async () => {
      const saved = await Api.updateSettings({ projection_end_year: horizon.endYear });
      await savedSettings(saved);
      notify('Settings saved');
    }, {
      failed: (e) => setError(`The end year was not saved: ${plainError(e)} The display settings were saved.`),
    });
  };

  return (
    <div className="settings-view">
      <div className="view-head">
        <div>
          <h1 className="view-title">Settings</h1>
          <p className="view-lead">Configure your projection horizon and display preferences.</p>
        </div>
      </div>

      <section className="card settings-section">
        <h2 className="settings-heading">Projection horizon</h2>
        <Field
          label="Calculate into the future for…"
          hint="How far ahead your forecast runs. 40 years is a solid default for most people."
        >
          <Select value={String(horizon.choice)} onChange={choose} options={horizonOptions} disabled={saving} />
        </Field>
        {horizon.choice === 'custom' && (
          <Field
            label="Calculate until…"
            hint="Your forecast runs through January of this year."
            error={horizon.reason}
          >
            <MoneyInput kind="integer" value={horizon.customText} onChange={typeCustom} disabled={saving} />
          </Field>
        )}
        <Callout callout={horizonCallout({
          endYear: horizon.endYear,
          savedEndYear: settings ? storedEndYear(settings, thisYear) : horizon.endYear,
          refused: horizonRefused,
        }, thisMonth)} />
        {error && <div className="form-error" role="alert">{error}</div>}
      </section>

      <section className="card settings-section">
        <h2 className="settings-heading">Dashboard display</h2>
        <Field
          label="Account forecast table — months to show"
          hint="Kept with your settings. The Dashboard's account table shows the months of the chart's range (1Y to All), so this choice does not change it."
        >
          <Select value={tableMonths} onChange={(v) => setTableMonths(Number(v))} options={tableMonthOptions} disabled={saving} />
        </Field>
        <div className="field">
          <span className="field-label-text">Show contextual help on each page</span>
          <Toggle checked={helpShown} onChange={switchHelp} label="Show help toggle" />
          <div className="field-hint">
            Displays a '? How this works' button on each page. Turn off once you know your way around.
          </div>
        </div>
      </section>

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

      <section className="card settings-section">
        <h2 className="settings-heading">About</h2>
        <dl className="about-rows">
          <dt>App</dt>
          <dd>🌸 Tillora</dd>
          <dt>Version</dt>
          <dd className="mono">1.0.0-beta.1</dd>
          <dt>API endpoint</dt>
          <dd className="mono">{inShell ? 'In-window bridge (no network port)' : HTTP_BASE.replace(/^https?:\/\//, '')}</dd>
          <dt>Database</dt>
          <dd className="mono">SQLite</dd>
        </dl>
      </section>

      <div className="settings-save">
        <Button onClick={() => void save()} disabled={saving}>{saving ? 'Saving…' : 'Save settings'}</Button>
      </div>
    </div>
  );
}
