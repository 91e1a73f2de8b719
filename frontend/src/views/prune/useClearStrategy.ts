// Clearing the stored plan removes its payments from this month on, an
// earlier month's payment still running included: the person is told which
// first. Their own scheduled changes stay.
import { useState } from 'react';
import { Api } from '../../api';
import type { Bill } from '../../answers';
import { plainError } from '../../format/errors';
import { monthKeyOf, type YearMonth } from '../../format/months';
import { useApp } from '../../store/AppProvider';
import { clearLines, entriesClearRemoves } from './prune';

export interface ClearStrategyInput {
  current: YearMonth;
  bills: readonly Bill[];
  // Once the plan is cleared, before the store reloads.
  onCleared: () => void;
}

export function useClearStrategy({ current, bills, onCleared }: ClearStrategyInput) {
  const { notify, refreshWorld } = useApp();
  // What a clear removes, one line each, while the question is open.
  const [askingClear, setAskingClear] = useState<string[] | null>(null);

  const askBeforeClear = async () => {
    let lines: string[];
    try {
      const entries = await Api.getAllBillSchedules();
      lines = clearLines(entriesClearRemoves(Array.isArray(entries) ? entries : [], monthKeyOf(current)), bills);
    } catch (error) {
      notify(plainError(error), 'error');
      return;
    }
    setAskingClear(lines);
  };

  const clear = async () => {
    setAskingClear(null);
    try {
      await Api.clearStrategy();
    } catch {
      return;
    }
    onCleared();
    refreshWorld().catch((error: unknown) => notify(plainError(error), 'error'));
    notify('Strategy cleared');
  };

  return { askingClear, askBeforeClear, clear, cancelClear: () => setAskingClear(null) };
}
