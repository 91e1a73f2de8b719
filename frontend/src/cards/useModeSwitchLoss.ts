// Before a mode switch deletes anything, the person is shown exactly what:
// the card's scheduled amounts from this month on and, when the applied
// Prune plan names the card, the plan itself. What the question lists is
// read here, from the store's bills and the back end's schedule and plan.
import { useCallback } from 'react';
import { Api } from '../api';
import type { Account } from '../answers';
import { currentMonthKey } from '../format/months';
import { useApp } from '../store/AppProvider';
import { modeSwitchLines } from './modeSwitch';

// Reads the lines of what switching `account`'s mode deletes; empty when
// nothing the person made goes.
export function useModeSwitchLoss(): (account: Pick<Account, 'id'>) => Promise<string[]> {
  const { bills } = useApp();
  return useCallback(
    async (account) => {
      const [entries, config] = await Promise.all([Api.getAllBillSchedules(), Api.getStrategyConfig()]);
      return modeSwitchLines(account, bills, Array.isArray(entries) ? entries : [], currentMonthKey(),
        config?.attack_order);
    },
    [bills],
  );
}
