// The data Income shows: the scenario whose streams are listed, chosen once
// when the scenarios are first known, and its streams.
import { useCallback, useEffect, useState } from 'react';
import { Api } from '../../api';
import type { IncomeStream, Scenario } from '../../answers';
import { useApp } from '../../store/AppProvider';
import { shownScenario } from './incomeRules';

export interface IncomeStreams {
  scenario: Scenario | null;
  // null until the first list answers.
  streams: IncomeStream[] | null;
  // Reads the streams again after a write.
  reload(): Promise<void>;
}

export function useIncomeStreams(): IncomeStreams {
  const { scenarios } = useApp();
  const [scenario, setScenario] = useState<Scenario | null>(() => shownScenario(scenarios));
  useEffect(() => {
    if (scenario === null) setScenario(shownScenario(scenarios));
  }, [scenario, scenarios]);

  const [streams, setStreams] = useState<IncomeStream[] | null>(null);
  const scenarioId = scenario?.id ?? null;
  const reload = useCallback(async () => {
    if (scenarioId === null) return;
    try {
      setStreams(await Api.listIncomeStreams(scenarioId));
    } catch {
      // A failed load shows no message; the table keeps what it had.
    }
  }, [scenarioId]);
  useEffect(() => {
    void reload();
  }, [reload]);

  return { scenario, streams, reload };
}
