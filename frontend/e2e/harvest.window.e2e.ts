// Harvest in the real desktop window, over the command bridge: a household
// with one sandbox is compared on the chart, a second sandbox is made and
// renamed, and a sandbox expense is added through its panel.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Sandbox, SandboxBill } from '../src/answers';
import { seedRealistic } from './backend';
import { buildDir } from './server';
import { withBackend } from './session';
import { AppWindow } from './window';

const TODAY = '2027-03-15';
const home = mkdtempSync(path.join(tmpdir(), 'tillora-harvest-window-'));
const dbPath = path.join(home, 'tillora.db');
const artifacts = path.join(buildDir(), 'e2e-artifacts');
let win: AppWindow;
let seeded: Sandbox;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function until<T>(read: () => Promise<T>, ok: (v: T) => boolean, what: string, timeoutMs = 20_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const v = await read();
    if (ok(v)) return v;
    if (Date.now() > deadline) throw new Error(`${what}: last saw ${JSON.stringify(v)}`);
    await sleep(100);
  }
}

// A command through the page's bridge.
function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return win.exec<T>('window.__TILLORA__.invoke(arguments[0], arguments[1]).then(done, (e) => done({ error: String(e) }));', command, args);
}

const pageTexts = (selector: string) =>
  win.exec<string[]>('done([...document.querySelectorAll(arguments[0])].map((e) => e.textContent));', selector);

beforeAll(async () => {
  mkdirSync(artifacts, { recursive: true });
  await withBackend(dbPath, TODAY, async (api) => {
    const data = await seedRealistic(api, TODAY);
    seeded = await api.post<Sandbox>('/sandboxes', { label: 'Retire 2030', color: '#D97706' });
    const salary = data.streams.find((s) => s.label === 'Salary')!;
    await api.post(`/sandboxes/${seeded.id}/cutoffs`, { income_stream_id: salary.id, cutoff_month: '2030-01-01' });
  });
  win = await AppWindow.open({ dbPath, home, today: TODAY });
});

afterAll(async () => {
  await win?.close();
  // WebKit's helper processes may still be writing their caches for a moment
  // after the window has closed.
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

describe('Harvest in the application window', () => {
  it('compares the seeded sandbox with the live forecast', async () => {
    await win.click(await win.find("//button[contains(@class,'nav-item')][.//span[normalize-space(.)='Harvest']]"));
    await win.find("//h1[normalize-space(.)='Harvest']");
    await until(() => pageTexts('.harvest-pill'), (t) => t.length === 2, 'the pills');
    expect(await pageTexts('.harvest-pill')).toEqual(['Live', 'Retire 2030']);
    expect(await pageTexts('.projection-chart .chart-series')).toHaveLength(2);
    expect(await pageTexts('.harvest-section .harvest-row-label')).toEqual(['Salary']);
    expect(await pageTexts('.harvest-section .harvest-row-detail')).toEqual(['stops from January 2030']);
    writeFileSync(path.join(artifacts, 'harvest-window.png'), await win.screenshot());
  });

  it('makes and renames a sandbox over the bridge', async () => {
    await win.clickButton('+ New');
    await win.type(await win.find("//input[@placeholder='e.g. Retire 2030']"), 'Sabbatical');
    await win.clickButton('Create');
    await until(() => pageTexts('.harvest-sandbox-name'), (t) => t[0] === 'Sabbatical', 'the new sandbox selected');
    const made = (await invoke<Sandbox[]>('list_sandboxes')).find((s) => s.label === 'Sabbatical');
    expect(made?.color).toBe('#C2410C');

    await win.click(await win.find("//button[@title='Rename scenario']"));
    const field = await win.find("//input[@aria-label='Scenario name']");
    await win.append(field, ' year');
    await win.clickButton('Save');
    await until(() => pageTexts('.harvest-sandbox-name'), (t) => t[0] === 'Sabbatical year', 'the new name');
    expect((await invoke<Sandbox[]>('list_sandboxes')).map((s) => s.label).sort()).toEqual(['Retire 2030', 'Sabbatical year']);
    await until(() => pageTexts('.harvest-pill'), (t) => t.length === 3, 'three pills');
  });

  it('adds a sandbox expense through its panel', async () => {
    const sandbox = (await invoke<Sandbox[]>('list_sandboxes')).find((s) => s.label === 'Sabbatical year')!;
    await win.click(await win.find("//section[.//h3[normalize-space(.)='Add new expenses']]//button[normalize-space(.)='+ Add']"));
    await win.find("//h2[normalize-space(.)='Add expense']");
    // The panel slides in; fields are typed into once it stands still.
    await until(() => win.exec<number>("done(document.querySelector('.slide-panel').getAnimations().length);"), (n) => n === 0, 'the panel in place');
    await win.type(await win.find("//input[@placeholder='Medicare premium, HOA…']"), 'Travel');
    await win.type(await win.input('Amount'), '1200');
    await win.click(await win.find("//div[contains(@class,'field')][.//span[starts-with(normalize-space(.),'Start month')]]//button[contains(@class,'month-picker-field')]"));
    await win.clickButton('This month');
    await win.clickButton('Add expense');
    await until(() => pageTexts('.harvest-section .harvest-row-label'), (t) => t.includes('Travel'), 'the expense row');
    const bills = await invoke<SandboxBill[]>('list_sandbox_bills', { sandboxId: sandbox.id });
    expect(bills.map((b) => [b.label, b.default_amount, b.frequency, b.start_month])).toEqual([['Travel', 1200, 'monthly', '2027-03-01']]);
  });
});
