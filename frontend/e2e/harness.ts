// Drives the real desktop window: a private Xvfb display, WebKitWebDriver on a
// port it binds itself, and the built `tillora` executable launched by the
// driver with `--automation`. Every process started here is stopped by its own
// pid, and a session's close waits for every process of the application.
import { type ChildProcess, execFileSync, spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import path from 'node:path';
import { childPids, type ProcessId, processTree, running, track } from './processes';

export function shellBinary(): string {
  const build = process.env.TILLORA_BUILD_DIR ?? path.resolve(import.meta.dirname, '../../build');
  const binary = path.join(build, 'shell', 'tillora');
  if (!existsSync(binary)) throw new Error(`${binary} does not exist: build the shell first (set TILLORA_BUILD_DIR)`);
  return binary;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// Sends SIGTERM, then SIGKILL after a grace period, to one pid.
async function stopPid(pid: number | undefined, graceMs = 3000): Promise<void> {
  if (pid === undefined || !alive(pid)) return;
  process.kill(pid, 'SIGTERM');
  for (let waited = 0; waited < graceMs && alive(pid); waited += 50) await sleep(50);
  if (alive(pid)) process.kill(pid, 'SIGKILL');
}

// Waits for every process of `tree` to end (they may have been handed to
// another parent by now), stopping by its pid any that outlives the grace
// period. True when all ended by themselves.
async function awaitEnd(tree: ProcessId[], graceMs = 5000): Promise<boolean> {
  for (let waited = 0; waited < graceMs && tree.some(running); waited += 50) await sleep(50);
  const left = tree.filter(running);
  for (const p of left) {
    try {
      process.kill(p.pid, 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
  for (let waited = 0; waited < graceMs && left.some(running); waited += 50) await sleep(50);
  return left.length === 0;
}

// The TCP port a process listens on, from the kernel's socket table: the
// port it bound itself, not one guessed free beforehand.
function listeningPort(pid: number): number | undefined {
  try {
    const inodes = new Set<string>();
    for (const fd of readdirSync(`/proc/${pid}/fd`)) {
      try {
        const inode = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`))?.[1];
        if (inode !== undefined) inodes.add(inode);
      } catch {
        // closed meanwhile
      }
    }
    for (const line of readFileSync(`/proc/${pid}/net/tcp`, 'utf8').split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      // local address (hex ip:port), state 0A (listening), inode
      if (fields.length > 9 && fields[3] === '0A' && inodes.has(fields[9])) return parseInt(fields[1].split(':')[1], 16);
    }
  } catch {
    return undefined;
  }
  return undefined;
}

export class Xvfb {
  private constructor(
    private readonly child: ChildProcess,
    readonly display: string,
  ) {}

  // Xvfb picks a free display itself and reports it on fd 3.
  static async start(): Promise<Xvfb> {
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    track(child.pid);
    const display = await new Promise<string>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('Xvfb did not report a display')), 10_000);
      child.once('error', reject);
      child.stdio[3]!.once('data', (d: Buffer) => {
        clearTimeout(timer);
        resolve(`:${String(d).trim()}`);
      });
    });
    return new Xvfb(child, display);
  }

  async stop(): Promise<void> {
    await stopPid(this.child.pid);
  }
}

type Json = unknown;

export class Driver {
  private stderrText = '';

  private constructor(
    private readonly child: ChildProcess,
    readonly base: string,
  ) {
    child.stderr!.on('data', (d: Buffer) => {
      this.stderrText += String(d);
    });
    child.stdout!.on('data', (d: Buffer) => {
      this.stderrText += String(d);
    });
  }

  // What the driver and the application it launched wrote.
  get output(): string {
    return this.stderrText;
  }

  // `env` is the application's environment too: the driver passes its own on.
  // The driver binds a free port itself (`--port=0`); its socket tells which.
  static async start(env: NodeJS.ProcessEnv): Promise<Driver> {
    const child = spawn('WebKitWebDriver', ['--port=0'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    track(child.pid);
    let port: number | undefined;
    for (let waited = 0; waited < 10_000 && port === undefined && child.exitCode === null; waited += 50) {
      port = listeningPort(child.pid!);
      if (port === undefined) await sleep(50);
    }
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    if (port !== undefined) {
      for (let i = 0; i < 100; i++) {
        try {
          await fetch(`${driver.base}/status`);
          return driver;
        } catch {
          await sleep(100);
        }
      }
    }
    await driver.stop();
    throw new Error(`WebKitWebDriver did not start:\n${driver.output}`);
  }

  async request(method: string, route: string, body?: Json): Promise<Json> {
    const res = await fetch(this.base + route, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const data = (await res.json()) as { value: Json };
    if (!res.ok) throw new Error(`WebDriver ${method} ${route}: ${JSON.stringify(data.value)}`);
    return data.value;
  }

  // `scriptTimeoutMs` in place of WebDriver's 30 s limit on a page script.
  async newSession(binary: string, scriptTimeoutMs?: number): Promise<Session> {
    const timeouts = scriptTimeoutMs === undefined ? {} : { timeouts: { script: scriptTimeoutMs } };
    const value = (await this.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] }, ...timeouts } },
    })) as { sessionId: string };
    return new Session(this, value.sessionId, childPids(this.child.pid!));
  }

  async stop(): Promise<void> {
    const launched = childPids(this.child.pid!);
    await stopPid(this.child.pid);
    for (const pid of launched) await stopPid(pid);
  }
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export class Session {
  constructor(
    private readonly driver: Driver,
    readonly id: string,
    readonly appPids: number[],
  ) {}

  private route(suffix: string): string {
    return `/session/${this.id}${suffix}`;
  }

  // Runs `body` as an async script in the page; it must call `done(value)`.
  exec<T>(body: string, ...args: Json[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];\n${body}`;
    return this.driver.request('POST', this.route('/execute/async'), { script, args }) as Promise<T>;
  }

  // A bridge call from the page: {ok, value} or {ok: false, error} as the page saw it.
  invoke(command: string, args: Json = {}): Promise<{ ok: boolean; value?: Json; error?: Json; isError?: boolean }> {
    return this.exec(
      `window.__TILLORA__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error: error instanceof Error ? String(error) : error, isError: error instanceof Error }));`,
      command,
      args,
    );
  }

  title(): Promise<string> {
    return this.driver.request('GET', this.route('/title')) as Promise<string>;
  }

  url(): Promise<string> {
    return this.driver.request('GET', this.route('/url')) as Promise<string>;
  }

  rect(): Promise<Rect> {
    return this.driver.request('GET', this.route('/window/rect')) as Promise<Rect>;
  }

  setRect(rect: Partial<Rect>): Promise<Rect> {
    return this.driver.request('POST', this.route('/window/rect'), rect) as Promise<Rect>;
  }

  async screenshot(): Promise<Buffer> {
    const base64 = (await this.driver.request('GET', this.route('/screenshot'))) as string;
    return Buffer.from(base64, 'base64');
  }

  // Waits up to `ms` for every process of the application to end by itself.
  async ended(ms: number): Promise<boolean> {
    const tree = this.appPids.flatMap(processTree);
    for (let waited = 0; waited < ms; waited += 100) {
      if (!tree.some(running)) return true;
      await sleep(100);
    }
    return !tree.some(running);
  }

  // Ends the session, which closes the window and so the application, and
  // returns once every process of the application has ended: WebKit's helper
  // processes too, which write into the application's cache folder and may
  // outlive the application for a moment. One still running after a grace
  // period is stopped by its pid. True when all ended by themselves.
  async close(): Promise<boolean> {
    const tree = this.appPids.flatMap(processTree);
    try {
      await this.driver.request('DELETE', this.route(''));
    } catch {
      // the window may already be gone
    }
    return awaitEnd(tree);
  }
}

// When a process started, in epoch milliseconds (to about 10 ms): its start
// in clock ticks since boot, set against the time since boot right now.
export function processStartEpochMs(pid: number): number {
  const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  // Fields after the command name, which is in parentheses and may hold blanks.
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]);
  const now = Date.now();
  const uptimeSeconds = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return now - (uptimeSeconds - startTicks / ticksPerSecond) * 1000;
}

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}
