// The interface in headless Chromium against `tillora-server` on a temporary
// database. The page's HTTP transport speaks to 127.0.0.1:8000; the browser
// loads the page from that origin and every request to it is answered by the
// server on the port it bound itself (through the browser's request routing),
// so nothing is assumed about port 8000 and the page needs no cross-origin
// rules.
import { type ChildProcess, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { type BrowserContext, chromium } from 'playwright-core';
import { childPids, track } from './processes';

export const PAGE_ORIGIN = 'http://127.0.0.1:8000';

export function buildDir(): string {
  return process.env.TILLORA_BUILD_DIR ?? path.resolve(import.meta.dirname, '../../build');
}

export function distDir(): string {
  const dist = path.resolve(import.meta.dirname, '../dist');
  if (!existsSync(path.join(dist, 'index.html'))) throw new Error(`${dist}/index.html does not exist: run npm run build first`);
  return dist;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export interface ServerOptions {
  // "YYYY-MM-DD": the server's clock starts at noon of that day (and runs on),
  // so its current month and the dates it stores are those of that day.
  today?: string;
  // Instead of `today`: a moment in a time zone, the clock starting at
  // `local` ("YYYY-MM-DD HH:MM:SS") in `zone`, which is the server's TZ.
  clock?: { local: string; zone: string };
}

// Debian's libfaketime, preloaded into the server itself rather than through
// the `faketime` wrapper: the process we start is then the server, stopped
// by its own pid, and no wrapper is left behind to hold a semaphore.
function fakeTimeLibrary(): string {
  const root = '/usr/lib';
  for (const dir of readdirSync(root)) {
    const candidate = path.join(root, dir, 'faketime', 'libfaketimeMT.so.1');
    if (existsSync(candidate)) return candidate;
  }
  throw new Error('libfaketime is not installed (Debian package faketime)');
}

function serverEnv(options: ServerOptions): NodeJS.ProcessEnv {
  if (options.clock !== undefined) {
    return { ...process.env, LD_PRELOAD: fakeTimeLibrary(), FAKETIME: `@${options.clock.local}`, TZ: options.clock.zone };
  }
  if (options.today === undefined) return process.env;
  if (!/^\d{4}-\d{2}-\d{2}$/.test(options.today)) throw new Error(`today must be YYYY-MM-DD: ${options.today}`);
  return {
    ...process.env,
    LD_PRELOAD: fakeTimeLibrary(),
    FAKETIME: `@${options.today} 12:00:00`,
  };
}

export class Server {
  private output = '';
  private listening: number | undefined;

  private constructor(private readonly child: ChildProcess) {
    child.stdout!.on('data', (d: Buffer) => (this.output += String(d)));
    child.stderr!.on('data', (d: Buffer) => (this.output += String(d)));
  }

  get log(): string {
    return this.output;
  }

  // The port the server reported having bound.
  get port(): number {
    if (this.listening === undefined) throw new Error('tillora-server has not reported its port');
    return this.listening;
  }

  // Starts the server on a port it picks itself (`--port 0`) and waits for
  // the line in which it reports the port it bound.
  static async start(dbPath: string, options: ServerOptions = {}): Promise<Server> {
    const binary = path.join(buildDir(), 'server', 'tillora-server');
    if (!existsSync(binary)) throw new Error(`${binary} does not exist: build tillora-server first (set TILLORA_BUILD_DIR)`);
    const child = spawn(binary, ['--db', dbPath, '--port', '0', '--static', distDir()], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: serverEnv(options),
    });
    track(child.pid);
    const server = new Server(child);
    const reported = await new Promise<number | undefined>((resolve) => {
      const timer = setTimeout(() => resolve(undefined), 10_000);
      const done = (port: number | undefined) => {
        clearTimeout(timer);
        child.stdout!.off('data', look);
        child.off('exit', ended);
        resolve(port);
      };
      const look = () => {
        const m = /listening on 127\.0\.0\.1:(\d+)\n/.exec(server.output);
        if (m) done(Number(m[1]));
      };
      const ended = () => done(undefined);
      child.stdout!.on('data', look);
      child.once('exit', ended);
      look();
    });
    if (reported !== undefined && reported > 0) {
      server.listening = reported;
      return server;
    }
    await server.stop();
    throw new Error(`tillora-server did not start:\n${server.output}`);
  }

  // SIGTERM to this server's pid, SIGKILL if it does not end.
  async stop(): Promise<void> {
    const { child } = this;
    if (child.exitCode !== null || child.signalCode !== null) return;
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    if ((await Promise.race([ended.then(() => true), sleep(3000).then(() => false)])) === false) {
      child.kill('SIGKILL');
      await ended;
    }
  }
}

const chromiumFlags = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export interface BrowserOptions {
  // "YYYY-MM-DD": the page's clock is fixed at noon of that day (local time),
  // so month arithmetic matches a server started with the same day.
  today?: string;
  // Instead of `today`: the page's clock fixed at an instant, in a time zone.
  clock?: { instant: string; zone: string };
}

// Debian's Chromium with a fresh profile folder; requests to the page origin
// go to `server`.
export async function openBrowser(server: Server, options: BrowserOptions = {}): Promise<BrowserContext> {
  const profile = mkdtempSync(path.join(tmpdir(), 'tillora-chromium-'));
  const before = new Set(childPids(process.pid));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: chromiumFlags,
    viewport: { width: 1280, height: 800 },
    timezoneId: options.clock?.zone,
  });
  // The browser is this process's child that was not there before the launch.
  for (const pid of childPids(process.pid)) if (!before.has(pid)) track(pid);
  if (options.clock !== undefined) await context.clock.setFixedTime(new Date(options.clock.instant));
  if (options.today !== undefined) await context.clock.setFixedTime(new Date(`${options.today}T12:00:00`));
  await context.route(`${PAGE_ORIGIN}/**`, async (route) => {
    const url = new URL(route.request().url());
    url.port = String(server.port);
    try {
      const response = await route.fetch({ url: url.toString() });
      await route.fulfill({ response });
    } catch (err) {
      // A reload or the closing context disposes requests still in flight;
      // the page no longer waits for them. Anything else fails the request
      // so the test that made it sees the failure.
      await route.abort().catch(() => undefined);
      if (!String(err).includes('disposed') && !String(err).includes('closed')) throw err;
    }
  });
  return context;
}
