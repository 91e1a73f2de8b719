// The saved part of Settings: the forecast horizon (stored by the back end)
// and the dashboard table's month count (stored here), with what Save does
// and the question asked before the view is left with either changed.
import { useEffect, useRef, useState } from 'react';
import { Api } from '../../api';
import { plainError } from '../../format/errors';
import { currentYearMonth } from '../../format/months';
import { useApp } from '../../store/AppProvider';
import { useDirty } from '../../widgets/unsaved';
import { useSubmit } from '../../widgets/useSubmit';
import {
  DEFAULT_HORIZON_YEARS, horizonCallout, horizonChosen, horizonOf, horizonTyped, readTableMonths, storedEndYear,
  writeTableMonths, type Horizon, type HorizonChoice,
} from './settingsRules';

export function useSettingsForm() {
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
  // A refused horizon says why beside its field; the rest of the save is kept.
  const { busy: saving, error, setError, submit } = useSubmit();

  const choose = (value: string) => {
    const choice: HorizonChoice = value === 'custom' ? 'custom' : Number(value);
    setHorizon((h) => horizonChosen(choice, thisYear, h));
    setError(null);
  };
  const typeCustom = (text: string) => {
    setHorizon((h) => horizonTyped(text, thisYear, h));
    setError(null);
  };
  const horizonRefused = horizon.choice === 'custom' && horizon.reason !== null;
  const horizonChanged = storedYear !== null && (horizon.endYear !== storedYear || horizonRefused);
  useDirty(tableMonths !== storedTableMonths || horizonChanged);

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
      done: () => setStored((n) => n + 1),
      failed: (e) => setError(`The end year was not saved: ${plainError(e)} The display settings were saved.`),
    });
  };

  const callout = horizonCallout({
    endYear: horizon.endYear,
    savedEndYear: storedYear ?? horizon.endYear,
    refused: horizonRefused,
  }, thisMonth);

  // Counts the saves that stored everything: what the fields show then is stored.
  const [stored, setStored] = useState(0);
  return { horizon, choose, typeCustom, callout, tableMonths, setTableMonths, saving, error, save, stored };
}
