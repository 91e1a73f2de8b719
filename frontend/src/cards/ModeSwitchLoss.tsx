// Before a mode switch deletes anything, the person is shown exactly what:
// the card's scheduled amounts from this month on and, when the applied
// Prune plan names the card, the plan itself.
import type { ReactNode } from 'react';
import { Api } from '../api';
import type { Account, Bill } from '../answers';
import { currentMonthKey } from '../format/months';
import { lossLines, modeSwitchLoss, planNames } from './modeSwitch';

// The lines of what the switch deletes; empty when nothing the person made goes.
export async function loadModeSwitchLoss(account: Pick<Account, 'id'>, bills: readonly Bill[]): Promise<string[]> {
  const [entries, config] = await Promise.all([Api.getAllBillSchedules(), Api.getStrategyConfig()]);
  const lines = lossLines(modeSwitchLoss(account, bills, Array.isArray(entries) ? entries : [], currentMonthKey()));
  if (config && planNames(config.attack_order, account.id)) lines.push('the applied Prune plan, which names this card');
  return lines;
}

export function ModeSwitchQuestion({ name, lines }: { name: string; lines: readonly string[] }): ReactNode {
  return (
    <>
      <p>Changing how {name} is paid deletes:</p>
      <ul className="loss-list">
        {lines.map((line) => <li key={line}>{line}</li>)}
      </ul>
      <p>Continue?</p>
    </>
  );
}
