// The Dashboard opened again from the sidebar in the real window (WebKitGTK
// under Xvfb, over the command bridge) at 5,000 bills (e2e/household.ts, 10
// years; `REOPEN_HOUSEHOLDS=100,5000` chooses), with a card's payment ticked
// off this month so that its tile names what the tick paid. Each of 7 tries,
// from the click to the frame painted once that tile's line is in the page,
// with the longest time the page's thread was held over the 2 s after the
// click (a 0 ms timer's longest wait) and the answer text the page parsed
// then (the Dashboard's forecast among it). Measured and printed, never
// asserted. Figures go to <build>/e2e-artifacts/speed-dashboard-reopen.json.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, it } from 'vitest';
import { median } from '../e2e/harness';
import { seedLargeHousehold } from '../e2e/household';
import { withBackend } from '../e2e/session';
import { AppWindow } from '../e2e/window';
import { measureOrBusy, speedBudgetMs } from './busy';
import { reportFigures } from './figures';
import { HOOK, nav, type Timed } from './viewTimed';

const today = '2027-03-15';
const households = (process.env.REOPEN_HOUSEHOLDS ?? '5000').split(',').map(Number);
const TRIES = 7;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const home = mkdtempSync(path.join(tmpdir(), 'tillora-dashboard-reopen-'));
const figures: Record<string, unknown> = {};
const round = (n: number) => Math.round(n * 10) / 10;

afterAll(() => {
  rmSync(home, { recursive: true, force: true });
  reportFigures('dashboard-reopen', figures);
});

const TICKED_TILE = `() => [...document.querySelectorAll('.account-tile-status')].some((s) => s.textContent.startsWith('Paid when ticked'))`;

// The label of this month's payment of the first credit card that has one,
// read through the window's own bridge.
async function cardPaymentLabel(win: AppWindow): Promise<string> {
  const value = async <T>(command: string) => {
    const answer = await win.session.invoke(command, {});
    if (!answer.ok) throw new Error(`${command}: ${JSON.stringify(answer.error)}`);
    return answer.value as T;
  };
  const accounts = await value<{ id: number; type: string }[]>('list_accounts');
  const cards = new Set(accounts.filter((a) => a.type === 'credit_card').map((a) => a.id));
  const bills = await value<{ label: string; is_payment_bill?: boolean; pay_to_account_id: number | null }[]>('list_bills');
  const payment = bills.find((b) => b.is_payment_bill === true && b.pay_to_account_id !== null && cards.has(b.pay_to_account_id));
  if (payment === undefined) throw new Error('no credit card with a payment bill in the household');
  return payment.label;
}

// In Cash Flow, as a person does: the payment's row brought into view and its
// tick pressed, taking the tick back first when it is there, so that every
// try follows writes made in this window. Answers once the row shows it
// ticked.
const tickInCashFlow = (label: string) => `
  const label = ${JSON.stringify(label)};
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const find = (state) => [...document.querySelectorAll('button.cf-tick')].find((b) => b.getAttribute('aria-label') === 'Mark ' + state + ': ' + label);
  // A row's tick takes no press while its write is under way.
  const ready = async (state) => { while (!find(state) || find(state).disabled) await sleep(10); return find(state); };
  (async () => {
    const main = document.querySelector('.main');
    while (!document.querySelector('.cf-row')) await sleep(20);
    main.scrollTop = 0;
    for (let k = 0; !find('complete') && !find('incomplete'); k++) {
      if (k > 2000) throw new Error('no row for ' + label);
      main.scrollTop += 400;
      await sleep(16);
    }
    if (find('incomplete')) (await ready('incomplete')).click();
    (await ready('complete')).click();
    await ready('incomplete');
  })().then(() => done(null), (e) => done(String(e)));`;

async function measure(win: AppWindow) {
  await win.find("//nav//button[.//span[normalize-space(.)='Cash Flow']]", 120_000);
  const label = await cardPaymentLabel(win);
  // Reopening, not start-up (window_startup measures that): the window's
  // first answers are read and drawn before the first try.
  await sleep(3000);
  const tries: { ms: number; answered_ms: number | null; committed_ms: number; asked: string; read: string; held_ms: number; parsed_kb: number }[] = [];
  for (let i = 0; i < TRIES; i++) {
    await win.exec(`${nav('Cash Flow')}; done(null);`);
    const failed = await win.exec<string | null>(tickInCashFlow(label));
    if (failed !== null) throw new Error(failed);
    await sleep(1500);
    const t = await win.exec<Timed & { held: number; parsed: number }>(`${HOOK};
      window.__parsedChars = 0;
      const held = window.__heldLongest(2000);
      window.__viewTimed(() => { ${nav('Dashboard')}; }, ${TICKED_TILE})
        .then((t) => held.then((h) => done({ ...t, held: h, parsed: window.__parsedChars })));`);
    tries.push({
      ms: round(t.painted - t.start),
      answered_ms: t.answered === null ? null : round(t.answered - t.start),
      committed_ms: round(t.committed - t.start),
      asked: t.asked.map((a) => `${a.command}@${round(a.at)}`).join(' '),
      read: t.read.map((r) => `${r.chars}@${round(r.at)}`).join(' '),
      held_ms: round(t.held),
      parsed_kb: round(t.parsed / 1024),
    });
    await sleep(1500);
  }
  return {
    to_ticked_tile_ms: tries.map((t) => t.ms),
    median_ms: round(median(tries.map((t) => t.ms))),
    over_100_ms: tries.filter((t) => t.ms > 100).length,
    last_answer_read_ms: tries.map((t) => t.answered_ms),
    tile_in_page_ms: tries.map((t) => t.committed_ms),
    asked: tries.map((t) => t.asked),
    read: tries.map((t) => t.read),
    held_ms: tries.map((t) => t.held_ms),
    parsed_kb: tries.map((t) => t.parsed_kb),
    load_average_1m: round(loadavg()[0]),
  };
}

it.each(households)('the Dashboard reopened at %i bills', async (bills) => {
  figures[`bills_${bills}`] = await measureOrBusy(`the Dashboard reopened at ${bills} bills`, async () => {
    const dbPath = path.join(home, `household-${bills}`, 'tillora.db');
    mkdirSync(path.dirname(dbPath), { recursive: true });
    await withBackend(dbPath, today, (api) => seedLargeHousehold(api, today, bills, 10));
    const win = await AppWindow.open({ dbPath, home: path.join(home, `window-${bills}`), today, scriptTimeoutMs: speedBudgetMs() });
    try {
      return await measure(win);
    } finally {
      await win.close();
    }
  });
});
