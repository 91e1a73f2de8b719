// Which series the Dashboard's chart draws, and whether the net worth is
// offered: the person's choices, kept in local storage and following the
// account list.
import { useCallback, useEffect, useState } from 'react';
import type { Account } from '../../answers';
import { prefKeys, readPref, writeListPref, writePref } from './prefs';
import { reconcileActiveSeries, sameIds, toggleSeries, withoutNetWorth } from './series';

export function useDashboardSeries(accounts: readonly Account[]) {
  const [active, setActive] = useState(() => reconcileActiveSeries(readPref(prefKeys.activeSeries), accounts).ids);
  const [showNetWorth, setShowNetWorth] = useState(() => readPref(prefKeys.showNetWorth) === 'true');

  // The chosen series follow the account list. The list kept when nothing
  // differs, so a showing does not draw the chart twice.
  useEffect(() => {
    if (accounts.length === 0) return;
    const next = reconcileActiveSeries(readPref(prefKeys.activeSeries), accounts);
    if (next.store) writeListPref(prefKeys.activeSeries, next.ids);
    setActive((was) => (sameIds(was, next.ids) ? was : next.ids));
  }, [accounts]);

  const chooseSeries = (ids: string[]) => {
    writeListPref(prefKeys.activeSeries, ids);
    setActive(ids);
  };
  const toggle = (id: string) => chooseSeries(toggleSeries(active, id));

  const toggleNetWorth = useCallback(() => {
    const next = !showNetWorth;
    writePref(prefKeys.showNetWorth, String(next));
    setShowNetWorth(next);
    if (!next) {
      const ids = withoutNetWorth(active);
      writeListPref(prefKeys.activeSeries, ids);
      setActive(ids);
    }
  }, [showNetWorth, active]);

  return { active, toggle, showNetWorth, toggleNetWorth };
}
