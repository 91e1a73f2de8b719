// The real application window under Xvfb, driven through WebKitWebDriver, on a
// temporary database. Artifacts (a screenshot, the measured timings) go to
// <build>/e2e-artifacts.
import { type ChildProcess, execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Driver, type Session, Xvfb, median, processStartEpochMs, shellBinary } from './harness';
import { withBackend } from './session';

const binary = shellBinary();
const artifacts = path.join(path.dirname(path.dirname(binary)), 'e2e-artifacts');
const home = mkdtempSync(path.join(tmpdir(), 'tillora-e2e-'));
let xvfb: Xvfb;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls the page until `expression` is true (or its value is not false).
async function waitInPage(session: Session, expression: string, timeoutMs: number): Promise<unknown> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await session.exec<unknown>(`done((${expression}) || false);`);
    if (value !== false) return value;
    if (Date.now() > deadline) throw new Error(`the page never showed: ${expression}`);
    await sleep(100);
  }
}

function appEnv(dbPath: string): NodeJS.ProcessEnv {
  return {
    ...process.env,
    DISPLAY: xvfb.display,
    LIBGL_ALWAYS_SOFTWARE: '1',
    NO_AT_BRIDGE: '1',
    TILLORA_DB: dbPath,
    XDG_DATA_HOME: path.join(home, 'data-home'),
    XDG_CACHE_HOME: path.join(home, 'cache-home'),
  };
}

beforeAll(async () => {
  mkdirSync(artifacts, { recursive: true });
  xvfb = await Xvfb.start();
});

afterAll(async () => {
  await xvfb?.stop();
  rmSync(home, { recursive: true, force: true });
});

describe('the application window', () => {
  const dbPath = path.join(home, 'db', 'tillora.db');
  let driver: Driver;
  let session: Session;

  beforeAll(async () => {
    driver = await Driver.start(appEnv(dbPath));
    session = await driver.newSession(binary);
    expect(session.appPids).toHaveLength(1);
  });

  afterAll(async () => {
    const exited = await session?.close();
    await driver?.stop();
    expect(exited, 'the application ends when its window is closed').toBe(true);
  });

  it('opens titled Tillora at 1280 × 800 on the embedded page with its stylesheet and fonts', async () => {
    expect(await session.title()).toBe('Tillora');
    expect(await session.url()).toBe('tillora://localhost/index.html');
    const rect = await session.rect();
    expect([rect.width, rect.height]).toEqual([1280, 800]);
    const page = await session.exec<{ fontSize: string; family: string; fonts: string[]; root: number; os: string }>(`
      document.fonts.ready.then(async () => {
        await Promise.all([...document.fonts].map((f) => f.load().catch(() => null)));
        done({
          fontSize: getComputedStyle(document.body).fontSize,
          family: getComputedStyle(document.body).fontFamily,
          fonts: [...document.fonts].map((f) => f.family.replaceAll('"', '') + ' ' + f.weight + ' ' + f.status).sort(),
          root: document.getElementById('root').childElementCount,
          os: window.__TILLORA__.os,
        });
      });`);
    expect(page.fontSize).toBe('14px');
    expect(page.family).toContain('Sora');
    expect(page.fonts).toEqual([
      'IBM Plex Mono 400 loaded', 'IBM Plex Mono 500 loaded',
      'Sora 300 loaded', 'Sora 400 loaded', 'Sora 500 loaded', 'Sora 600 loaded',
    ]);
    expect(page.root).toBe(1); // the interface renders one tree into #root
    expect(page.os).toBe('linux');
  });

  it('serves only embedded paths', async () => {
    const statuses = await session.exec<number[]>(`
      Promise.all(['/index.html', '/fonts/Sora-Light.ttf', '/nope', '/assets/', '/../index.html.bak']
        .map((p) => fetch(p).then((r) => r.status, () => -1))).then(done);`);
    expect(statuses).toEqual([200, 200, 404, 404, 404]);
  });

  it('answers commands from the real back end on the temporary database', async () => {
    expect(existsSync(dbPath), 'the start-up hook created the database').toBe(true);
    const settings = await session.invoke('get_settings');
    expect(settings.ok).toBe(true);
    expect(settings.value).toMatchObject({ id: expect.any(Number) });
    const refused = await session.invoke('project', { req: { start_month: 'soon' } });
    expect(refused.ok).toBe(false);
    expect(refused.isError).toBe(false);
    expect(refused.error).toMatchObject({ code: 'error', detail: expect.stringMatching(/^bad start_month: /) });
  });

  it('rejects an unknown command or a bad argument with the shell\'s plain text', async () => {
    expect(await session.invoke('List_accounts')).toEqual({ ok: false, error: 'Command List_accounts not found', isError: false });
    expect(await session.invoke('this_month', { month: 5 })).toMatchObject({
      ok: false,
      error: expect.stringMatching(/^invalid args `month` for command `this_month`: /),
    });
  });

  it('answers many outstanding calls, each with its own answer', async () => {
    const answers = await session.exec<string[]>(`
      const calls = [];
      for (let i = 0; i < 30; i++) {
        const command = i % 3 === 0 ? 'get_settings' : i % 3 === 1 ? 'nope_' + i : 'list_accounts';
        calls.push(window.__TILLORA__.invoke(command, {}).then(
          (v) => i + ':' + (Array.isArray(v) ? 'list' : typeof v),
          (e) => i + ':' + e));
      }
      Promise.all(calls).then(done);`);
    expect(answers).toEqual(
      Array.from({ length: 30 }, (_, i) =>
        `${i}:${i % 3 === 0 ? 'object' : i % 3 === 1 ? `Command nope_${i} not found` : 'list'}`),
    );
  });

  it('answers long replies whole, several at once, with every character as stored', async () => {
    // About 1.5 MB of bills whose notes are characters of four bytes (and
    // one of each other length), so the reply's segments are cut among them.
    const notes = Array.from({ length: 250 }, (_, i) => `${i} é€",]} ${'🌸'.repeat(1500)}`);
    const made = await session.exec<number>(`
      (async () => {
        for (const [i, notes] of arguments[0].entries())
          await window.__TILLORA__.invoke('create_bill', { body: { label: 'Long ' + i, default_amount: 1, frequency: 'monthly', start_month: '2026-01', notes } });
        return arguments[0].length;
      })().then(done, (e) => done(JSON.stringify(e)));`, notes);
    expect(made).toBe(250);
    const read = await session.exec<{ bytes: number; notes: string[] }[]>(`
      Promise.all([0, 1, 2].map(() => window.__TILLORA__.invoke('list_bills', {}))).then((lists) => done(lists.map((list) => ({
        bytes: new TextEncoder().encode(JSON.stringify(list)).length,
        notes: list.filter((b) => String(b.label).startsWith('Long ')).sort((a, b) => a.label.slice(5) - b.label.slice(5)).map((b) => b.notes),
      }))), (e) => done(String(e)));`);
    expect(read).toHaveLength(3);
    for (const list of read) {
      expect(list.bytes).toBeGreaterThan(1_400_000);
      expect(list.notes).toEqual(notes);
    }
  });

  it('reads every long reply made while the page was busy, however many', async () => {
    // Twelve long lists asked for, then the page busy for 3 s: the shell
    // answers each call's first segment meanwhile and holds the rest of every
    // one until the page, free again, asks.
    const read = await session.exec<unknown[]>(`
      const calls = Array.from({ length: 12 }, () => window.__TILLORA__.invoke('list_bills', {}).then(
        (list) => new TextEncoder().encode(JSON.stringify(list)).length, (e) => JSON.stringify(e)));
      const until = Date.now() + 3000;
      while (Date.now() < until) {}
      Promise.all(calls).then(done, (e) => done([String(e)]));`);
    expect(read).toHaveLength(12);
    for (const bytes of read) expect(bytes).toBeGreaterThan(1_400_000);
  });

  it('never answers a call without the launch key', async () => {
    // The shell reads the messages in the order they were posted and would
    // have answered a dropped one at once; so once a later call with the key
    // is answered, the dropped ones are known to stay unanswered.
    const outcome = await session.exec<string[]>(`
      const post = (m) => window.webkit.messageHandlers.tillora.postMessage(m);
      const states = ['pending', 'pending', 'pending'];
      [
        post(JSON.stringify({ key: 'AAAAAAAAAAAAAAAAAAAA', command: 'get_settings', args: {} })),
        post(JSON.stringify({ command: 'get_settings', args: {} })),
        post('not json'),
      ].forEach((p, i) => p.then((v) => (states[i] = 'answered: ' + JSON.stringify(v)), () => (states[i] = 'rejected')));
      window.__TILLORA__.invoke('get_settings', {}).then(
        () => setTimeout(() => done(states), 0),
        (e) => done(['the later call failed: ' + JSON.stringify(e)]));`);
    expect(outcome).toEqual(['pending', 'pending', 'pending']);
    // The application's report of the last one reaches us through a pipe of its own.
    const lastReport = 'a bridge message that is not a JSON object was dropped';
    for (let waited = 0; waited < 10_000 && !driver.output.includes(lastReport); waited += 50)
      await new Promise((resolve) => setTimeout(resolve, 50));
    expect(driver.output).toContain('a command call with a wrong invoke key was dropped');
    expect(driver.output).toContain(lastReport);
  });

  it('answers a call nested past the JSON limit with an error object', async () => {
    const r = await session.exec<{ ok: boolean; error?: unknown }>(`
      let body = 1;
      for (let i = 0; i < 100; i++) body = [body];
      window.__TILLORA__.invoke('create_account', { body }).then(
        (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`);
    const deep = 'command call nests JSON deeper than 64 levels';
    expect(r).toEqual({ ok: false, error: { code: 'error', detail: deep, reason: 'refused', message: deep } });
    expect((await session.invoke('list_accounts')).value).toEqual([]);
  });

  it('answers a call with half of a surrogate pair in its text with an error object', async () => {
    const r = await session.exec<{ ok: boolean; error?: unknown }>(`
      window.__TILLORA__.invoke('create_account', { body: { name: '\u{1F338}'.slice(0, 1) } }).then(
        (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`);
    expect(r).toMatchObject({ ok: false, error: { code: 'error', detail: expect.stringContaining('not valid Unicode') } });
    expect((await session.invoke('list_accounts')).value).toEqual([]);
  });

  it('keeps the window at least 900 × 600', async () => {
    const rect = await session.setRect({ width: 500, height: 400 });
    expect(rect.width).toBeGreaterThanOrEqual(900);
    expect(rect.height).toBeGreaterThanOrEqual(600);
    const now = await session.rect();
    expect([now.width, now.height]).toEqual([900, 600]);
    await session.setRect({ width: 1280, height: 800 });
  });

  it('stays on the app page when the page tries to navigate away', async () => {
    // The shell decides the navigation before it reads the bridge call posted
    // after it, so the call's answer comes after the decision; a navigation
    // let through would have begun by then and changed the view's address.
    const answered = await session.exec<boolean>(`
      location.href = 'https://example.com/';
      window.__TILLORA__.invoke('get_settings', {}).then(() => done(true), () => done(false));`);
    expect(answered).toBe(true);
    expect(await session.url()).toBe('tillora://localhost/index.html');
    expect((await session.invoke('get_settings')).ok).toBe(true);
  });

  it('keeps the page\'s local storage in the application-data folder', async () => {
    await session.exec(`localStorage.setItem('tillora_e2e', 'kept'); done(null);`);
    expect(await session.exec(`done(localStorage.getItem('tillora_e2e'));`)).toBe('kept');
    // Only the user may look into the application-data folder or the database's.
    expect(statSync(path.join(home, 'data-home', 'tillora')).mode & 0o777).toBe(0o700);
    expect(statSync(path.dirname(dbPath)).mode & 0o777).toBe(0o700);
    expect(statSync(dbPath).mode & 0o777).toBe(0o600);
  });

  it('measures start-up and the bridge round trip, and keeps a screenshot', async () => {
    const startedAt = processStartEpochMs(session.appPids[0]);
    // The page does not call the back end by itself yet, so the start-up
    // figure is the time to the loaded page plus the process's first call.
    const first = await session.exec<{ loadedAt: number; firstCallMs: number }>(`
      const nav = performance.getEntriesByType('navigation')[0];
      const t = performance.now();
      window.__TILLORA__.invoke('get_settings', {}).then(() => done({
        loadedAt: performance.timeOrigin + nav.loadEventEnd,
        firstCallMs: performance.now() - t,
      }));`);
    // Batches of ten sequential calls: the page's clock is too coarse for one.
    const perCall = await session.exec<number[]>(`
      (async () => {
        const out = [];
        for (let b = 0; b < 60; b++) {
          const t = performance.now();
          for (let i = 0; i < 10; i++) await window.__TILLORA__.invoke('get_settings', {});
          out.push((performance.now() - t) / 10);
        }
        done(out);
      })();`);
    expect(perCall).toHaveLength(60);
    const roundTrip = median(perCall);
    const loaded = first.loadedAt - startedAt;
    expect(loaded).toBeGreaterThan(0);
    expect(roundTrip).toBeGreaterThan(0);

    const png = await session.screenshot();
    expect(png.subarray(1, 4).toString('latin1')).toBe('PNG');
    writeFileSync(path.join(artifacts, 'window.png'), png);
    const figures = {
      process_start_to_page_loaded_ms: Math.round(loaded),
      first_command_call_ms: Math.round(first.firstCallMs),
      process_start_to_first_answer_ms: Math.round(loaded + first.firstCallMs),
      bridge_round_trip_median_ms: Number(roundTrip.toFixed(2)),
      bridge_round_trip_calls: perCall.length * 10,
    };
    writeFileSync(path.join(artifacts, 'timings.json'), JSON.stringify(figures, null, 2) + '\n');
    console.log('shell timings', figures);
  });
});

describe('a database folder that cannot be created', () => {
  let driver: Driver;
  let session: Session;

  beforeAll(async () => {
    driver = await Driver.start(appEnv('/proc/tillora-e2e-cannot-exist/tillora.db'));
    session = await driver.newSession(binary);
  });

  afterAll(async () => {
    await session?.close();
    await driver?.stop();
  });

  it('opens the window and tells at once, in plain words, that the data cannot be saved', async () => {
    expect(await session.title()).toBe('Tillora');
    // At once: well before the boot's retries (17.75 s of waiting) would end.
    const title = await waitInPage(session, `document.querySelector('[role=alert] h1')?.textContent`, 10_000);
    expect(title).toBe('Tillora cannot save your data');
    const shown = await session.exec<string>(`done(document.querySelector('[role=alert]').textContent);`);
    expect(shown).toContain('Tillora cannot write to its data folder /proc/tillora-e2e-cannot-exist');
    const r = await session.invoke('get_settings');
    expect(r).toMatchObject({ ok: false, error: { code: 'data_not_writable', detail: expect.stringContaining('Try again') } });
    expect(driver.output).toContain('first-run database creation failed: ');
    // Nothing but editing in the right-click menu is checked in the shell's own tests.
  });

  it('finds the local storage written by the previous launch', async () => {
    expect(await session.exec(`done(localStorage.getItem('tillora_e2e'));`)).toBe('kept');
  });
});

describe('a data file another program holds when the application starts', () => {
  const dbPath = path.join(home, 'held', 'tillora.db');
  let driver: Driver;
  let session: Session;
  let holder: ChildProcess | undefined;

  beforeAll(async () => {
    mkdirSync(path.dirname(dbPath), { recursive: true });
    await withBackend(dbPath, undefined, async () => undefined);
    // Another program takes the file's exclusive lock and keeps it until told.
    holder = spawn('sqlite3', [dbPath], { stdio: ['pipe', 'pipe', 'inherit'] });
    const held = new Promise<void>((resolve) => holder!.stdout!.on('data', (d: Buffer) => String(d).includes('held') && resolve()));
    holder.stdin!.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
    await held;
    driver = await Driver.start(appEnv(dbPath));
  });

  afterAll(async () => {
    if (holder && holder.exitCode === null) holder.kill('SIGTERM');
    await session?.close();
    await driver?.stop();
  });

  it('shows the window while the start-up waits, and the page boots once the file is let go', async () => {
    session = await driver.newSession(binary);
    // The window is painted and the page runs while the lock is still held.
    expect(await waitInPage(session, `document.querySelector('.boot-screen') !== null`, 10_000)).toBe(true);
    const released = new Promise<void>((resolve) => holder!.once('exit', () => resolve()));
    holder!.stdin!.write('COMMIT;\n.quit\n');
    await released;
    await waitInPage(session, `document.querySelector('nav.sidebar') !== null`, 15_000);
    // The start-up waited for the lock in the background instead of giving up on it.
    expect(driver.output).not.toContain('startup migration failed');
  });
});

describe('scripts/display-check', () => {
  const check = path.resolve(import.meta.dirname, '../../scripts/display-check');
  const run = (display: string) => {
    try {
      execFileSync('perl', [check], { env: { PATH: process.env.PATH, DISPLAY: display }, stdio: 'pipe' });
      return 'opens';
    } catch (e) {
      return String((e as { stderr?: Buffer }).stderr).trim();
    }
  };

  it('opens a live display and names one nobody answers on', () => {
    expect(run(xvfb.display)).toBe('opens');
    expect(run(':4987')).toBe('DISPLAY=:4987: no X server answers there');
  });
});
