// The Prune journey in the real window, over the command bridge: preview a
// plan with a budget, apply it, then clear it. The household is seeded
// through a tillora-server on the same file first; the check of what was
// stored goes through the bridge too.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { ScheduleEntry, StrategyConfig } from '../src/answers';
import { seedRealistic, type RealisticData } from './backend';
import { buildDir } from './server';
import { withBackend } from './session';
import { AppWindow } from './window';

const today = '2027-03-15';
const home = mkdtempSync(path.join(tmpdir(), 'tillora-prune-window-'));
const dbPath = path.join(home, 'db', 'tillora.db');

describe('Prune in the application window', () => {
  let win: AppWindow;
  let data: RealisticData;

  beforeAll(async () => {
    await withBackend(dbPath, today, async (api) => {
      data = await seedRealistic(api, today);
    });
    win = await AppWindow.open({ dbPath, home: path.join(home, 'app'), today });
  });

  afterAll(async () => {
    const exited = await win?.close();
    rmSync(home, { recursive: true, force: true });
    expect(exited, 'the application ends when its window is closed').toBe(true);
  });

  async function bridge<T>(command: string): Promise<T> {
    const answer = await win.session.invoke(command);
    expect(answer.ok, JSON.stringify(answer.error)).toBe(true);
    return answer.value as T;
  }

  it('previews, applies and clears a plan', async () => {
    await win.click(await win.find("//nav//button[.//span[normalize-space(.)='Prune']]"));
    await win.text('Your credit card debt');
    // The back end's minimums (and so the default budget) have arrived.
    await win.text('$107.01');
    await win.type(await win.input('Monthly debt budget'), '500');
    await win.clickButton('Preview');
    await win.text('Payoff timeline');
    await win.clickButton('Apply strategy');
    await win.text('Strategy applied — charts updated');

    const store = data.accounts['Store Card'].id;
    const mastercard = data.accounts['Mastercard'].id;
    expect(await bridge<StrategyConfig>('get_strategy_config')).toMatchObject({
      attack_order: [store, mastercard], monthly_budget: 500, applied_at: today,
    });
    const rows = (await bridge<ScheduleEntry[]>('get_all_bill_schedules')).filter((e) => e.source === 'prune');
    const storeBill = data.bills.find((b) => b.label === 'Store Card payment')!.id;
    // Store Card gets what Mastercard's 107.01 leaves of 500.
    expect(rows).toContainEqual(expect.objectContaining({ bill_id: storeBill, effective_month: '2027-03-01', amount: 392.99 }));
    await win.find("//*[contains(@class,'prune-banner')]");
    writeFileSync(path.join(buildDir(), 'e2e-artifacts', 'strategy-window.png'), await win.screenshot());

    await win.clickButton('Clear strategy');
    await win.click(await win.find("//*[@role='alertdialog']//button[normalize-space(.)='Clear strategy']"));
    await win.text('Strategy cleared');
    expect(await bridge('get_strategy_config')).toBeNull();
    expect((await bridge<ScheduleEntry[]>('get_all_bill_schedules')).filter((e) => e.source === 'prune')).toEqual([]);
  });
});
