// Long lists in the real window (WebKitGTK under Xvfb), with key presses sent
// to the window through the X display as a keyboard sends them: a household
// of 1,000 bills of mixed row heights. One End (or Ctrl+End) or one drag of
// the scroll bar reaches the last row, though this engine does not hold the
// view in place as rows above it are measured; Tab walks the rows in order;
// End and Space act on the row the focus went to. The same journeys run in
// Chromium (longlists.e2e.ts).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { ThisMonth } from '../src/answers';
import { seedLargeHousehold } from './household';
import {
  BILLS, billsTable, cashFlowBills, dragToEnd, focusLog, focusRow, inView, look, rowsWalked, startFocusLog, TODAY,
  type ListLook, type ListShape,
} from './longlists';
import { withBackend } from './session';
import { AppWindow } from './window';

const home = mkdtempSync(path.join(tmpdir(), 'tillora-longlists-window-'));
const dbPath = path.join(home, 'db', 'tillora.db');
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

let win: AppWindow;

beforeAll(async () => {
  await withBackend(dbPath, TODAY, (api) => seedLargeHousehold(api, TODAY, BILLS, 2));
  win = await AppWindow.open({ dbPath, home: path.join(home, 'app'), today: TODAY });
}, 300_000);

afterAll(async () => {
  const exited = await win?.close();
  rmSync(home, { recursive: true, force: true });
  expect(exited, 'the application ends when its window is closed').toBe(true);
});

const run = <T>(expression: string) => win.exec<T>(`done(${expression});`);
const lookAt = (shape: ListShape, n: number | 'last') => run<ListLook>(look(shape, n));

async function openView(label: string, shape: ListShape) {
  await win.click(await win.find(`//nav//button[.//span[normalize-space(.)='${label}']]`));
  await win.find(`//*[contains(concat(' ', @class, ' '), ' ${shape === billsTable ? 'bills-view' : 'cf-rows'} ')]`, 30_000);
  await expect.poll(async () => (await lookAt(shape, 1)).drawn.length, { timeout: 30_000 }).toBeGreaterThan(0);
}

// Waits, pressing nothing, for the last row to be in view, and for it to
// stay there a moment later.
async function expectLastInView(shape: ListShape) {
  let seen: ListLook | undefined;
  await expect
    .poll(async () => inView((seen = await lookAt(shape, 'last'))), { timeout: 20_000, message: 'the last row in view' })
    .toBe(true)
    .catch((e) => {
      throw new Error(`${String(e)}: ${JSON.stringify({ ...seen, drawn: seen?.drawn.join(' '), heights: seen?.heights.join(' ') })}`);
    });
  await sleep(500);
  const settled = await lookAt(shape, 'last');
  expect(inView(settled), JSON.stringify({ ...settled, drawn: settled.drawn.length, heights: undefined })).toBe(true);
  return settled;
}

async function toTop() {
  await run(`(() => { document.querySelector('main').scrollTop = 0; return true; })()`);
  await sleep(300);
}

describe('long lists in the application window', () => {
  it('Bills: one End and one drag of the scroll bar reach the last of 1,000 rows', async () => {
    await openView('Bills', billsTable);
    const first = await lookAt(billsTable, 1);
    expect(first.count).toBeGreaterThan(BILLS - 1);
    expect(first.drawn.length).toBeLessThan(100);

    // The keyboard scrolls the main area once it is clicked.
    await win.click(await win.find("//h1[normalize-space(.)='Regular bills']"));
    win.pressKeys('End');
    const end = await expectLastInView(billsTable);
    expect(Math.max(...end.heights)).toBeGreaterThan(1.3 * Math.min(...end.heights));
    expect(end.scrollTop).toBeGreaterThanOrEqual(end.scrollMax - 1);

    await toTop();
    await run(dragToEnd);
    await expectLastInView(billsTable);
  }, 180_000);

  it('Bills: Tab walks 60 rows in order, one press every 120 ms', async () => {
    await openView('Bills', billsTable);
    await toTop();
    expect(await run(focusRow(billsTable, 1))).toBe(true);
    await run(startFocusLog);
    win.tapKeys(120, ...Array<string>(240).fill('Tab'));
    const walked = rowsWalked(await run<(number | null)[]>(focusLog));
    expect(walked).toEqual(Array.from({ length: walked.length }, (_, i) => (walked[0] ?? 0) + i));
    expect(walked.at(-1)).toBeGreaterThanOrEqual(61);
    const at = await lookAt(billsTable, walked.at(-1)!);
    expect(inView(at)).toBe(true);

    // The view dragged far away, the focus stays, and Tab goes on from it.
    expect(at.focused).toBe(walked.at(-1));
    await run(dragToEnd);
    await sleep(1000);
    expect((await lookAt(billsTable, 1)).focused).toBe(walked.at(-1));
    await expectLastInView(billsTable);
    win.pressKeys('Tab');
    await sleep(300);
    expect([walked.at(-1), walked.at(-1)! + 1]).toContain((await lookAt(billsTable, 1)).focused);
  }, 180_000);

  it('Cash Flow: one Ctrl+End and one drag reach the last row; End twice then Space ticks it', async () => {
    await openView('Cash Flow', cashFlowBills);
    const count = (await lookAt(cashFlowBills, 1)).count;
    expect(count).toBeGreaterThan(300);

    await win.click(await win.find("//h1[normalize-space(.)='Cash Flow']"));
    win.pressKeys('Control_L', 'End');
    await expectLastInView(cashFlowBills);
    await toTop();
    await run(dragToEnd);
    await expectLastInView(cashFlowBills);
    await toTop();

    const month = () => win.session.invoke('this_month', { month: '2027-03-01' });
    const ticked = async () => ((await month()).value as unknown as ThisMonth).bills.filter((b) => b.completed).map((b) => b.label);
    const before = await ticked();
    expect(await run(focusRow(cashFlowBills, 5, 'button.cf-tick'))).toBe(true);
    win.pressKeys('End');
    await sleep(300);
    win.pressKeys('End');
    await sleep(300);
    const there = await lookAt(cashFlowBills, 'last');
    expect(there.focused).toBe(count);
    expect(inView(there)).toBe(true);
    const label = await run<string>(
      `document.querySelector(${JSON.stringify(`${cashFlowBills.list} ${cashFlowBills.rowAt(count)} .cf-label`)}).textContent`,
    );
    expect(before).not.toContain(label);

    win.pressKeys('space');
    await expect
      .poll(() => run(`document.querySelector(${JSON.stringify(`${cashFlowBills.list} ${cashFlowBills.rowAt(count)} button.cf-tick`)})?.getAttribute('aria-pressed')`))
      .toBe('true');
    expect((await ticked()).sort()).toEqual([...before, label].sort());
    expect(await run(`document.querySelectorAll('[role="dialog"]').length`)).toBe(0);
  }, 180_000);
});
