// The speed scripts' harness ends every process it started, whatever ends a
// measure: its own failure, its budget running out (told apart as "too busy
// to measure" when the machine is loaded, a failure when it is not), and a
// signal to the run. Each case opens the real window (Xvfb, WebKitWebDriver,
// the application and WebKit's processes under it) and looks for each of
// those processes by pid and start afterwards.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { isTooBusy, measureOrBusy } from '../speed/busy';
import { type ProcessId, running, startedMark, startedRunning } from './processes';
import { AppWindow } from './window';

const home = mkdtempSync(path.join(tmpdir(), 'tillora-speed-cleanup-'));
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
let opened = 0;

afterAll(() => rmSync(home, { recursive: true, force: true }));

// Every kind of process a window measure starts is among them: the check
// would pass vacuously on an empty list.
function expectWholeWindow(started: ProcessId[]) {
  const names = started.map((p) => readFileSync(`/proc/${p.pid}/cmdline`, 'utf8').split('\0')[0]);
  for (const name of ['Xvfb', 'WebKitWebDriver', '/shell/tillora', 'WebKitWebProcess'])
    expect(names.some((n) => n.includes(name)), name).toBe(true);
}

type Ending = 'fails' | 'waits too long for the page' | 'runs out of its budget';

describe('a measure that ends early leaves nothing running', () => {
  it.each([
    ['fails', 'not busy', /the page broke/],
    ['waits too long for the page', 'busy', null],
    ['waits too long for the page', 'not busy', /script timeout/],
    ['runs out of its budget', 'busy', null],
    ['runs out of its budget', 'not busy', /did not finish within/],
  ] as [Ending, 'busy' | 'not busy', RegExp | null][])('%s on a machine %s', async (ending, busy, message) => {
    let started: ProcessId[] = [];
    let up: () => void = () => undefined;
    const windowUp = new Promise<void>((resolve) => (up = resolve));
    const measured = measureOrBusy(ending, async () => {
      const mark = startedMark();
      const dir = path.join(home, `case-${++opened}`);
      const win = await AppWindow.open({ dbPath: path.join(dir, 'tillora.db'), home: path.join(dir, 'app'), scriptTimeoutMs: 600_000 });
      started = startedRunning(mark);
      expectWholeWindow(started);
      up();
      if (ending === 'fails') throw new Error('the page broke');
      if (ending === 'waits too long for the page') throw new Error('WebDriver POST /execute/async: {"error":"script timeout"}');
      // A page script that never answers, as a page too slow to reach its state.
      await win.exec('void 0;');
    }, {
      load: () => 20,
      busyLoad: busy === 'busy' ? 8 : 1000,
      budgetOver: ending === 'runs out of its budget' ? windowUp : undefined,
    });
    if (message === null) expect(isTooBusy(await measured)).toBe(true);
    else await expect(measured).rejects.toThrow(message);
    expect(started.length).toBeGreaterThan(0);
    expect(started.filter(running)).toEqual([]);
  });
});

describe('a signal to the run', () => {
  it('ends the window, the driver and the display it had started', async () => {
    const dir = path.join(home, 'signal');
    mkdirSync(dir, { recursive: true });
    const list = path.join(dir, 'started.json');
    const frontend = path.resolve(import.meta.dirname, '..');
    const run = spawn(path.join(frontend, 'node_modules', '.bin', 'vitest'), ['run', '--config', 'e2e/fixtures/vitest.config.ts'], {
      cwd: frontend,
      env: { ...process.env, LEFT_OPEN_FILE: list },
      stdio: 'ignore',
    });
    const ended = new Promise((resolve) => run.once('exit', resolve));
    let started: ProcessId[] = [];
    try {
      for (let waited = 0; !existsSync(list); waited += 200) {
        if (waited > 60_000 || run.exitCode !== null) throw new Error('the run did not open its window');
        await sleep(200);
      }
      started = JSON.parse(readFileSync(list, 'utf8')) as ProcessId[];
      expectWholeWindow(started);
      run.kill('SIGTERM');
      await ended;
      for (let waited = 0; waited < 10_000 && started.some(running); waited += 100) await sleep(100);
      expect(started.filter(running)).toEqual([]);
    } finally {
      if (run.exitCode === null && run.signalCode === null) run.kill('SIGKILL');
      // What a failing run left is not left for the next test.
      for (const p of started.filter(running)) process.kill(p.pid, 'SIGKILL');
    }
  }, 120_000);
});
