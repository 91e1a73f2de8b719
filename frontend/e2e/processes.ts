// The processes the test harness starts (Xvfb, WebKitWebDriver, the window
// and the helpers WebKit starts under it, tillora-server, Chromium), named by
// pid and start so that a pid used again later is never mistaken for one of
// them. Whatever ends a run ends them too: the code that started one stops it
// as before; `stopStarted` ends those a failed, aborted or timed-out measure
// left; a signal or the exit of this process ends every one still running;
// and each is also written to the run's list (`TILLORA_STARTED_LIST`, set by
// the runner's own process, `startedList.ts`), which that process reads to
// end them when it is signalled, in case the worker that started them is
// ended before it can.
import { appendFileSync, readdirSync, readFileSync } from 'node:fs';

// A process named by its pid and its start (in clock ticks since boot).
export interface ProcessId {
  pid: number;
  start: string;
}

export function startTicks(pid: number): string | undefined {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    // A zombie has ended: only its parent has yet to collect it.
    return fields[0] === 'Z' ? undefined : fields[19];
  } catch {
    return undefined;
  }
}

export function running(p: ProcessId): boolean {
  return startTicks(p.pid) === p.start;
}

// The direct children of a process (every thread's list).
export function childPids(pid: number): number[] {
  let tasks: string[];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return [];
  }
  const children: number[] = [];
  for (const task of tasks) {
    try {
      children.push(...readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(/\s+/).filter(Boolean).map(Number));
    } catch {
      // the thread ended meanwhile
    }
  }
  return children;
}

// A process and all its descendants as they are now.
export function processTree(pid: number): ProcessId[] {
  const out: ProcessId[] = [];
  const pending = [pid];
  while (pending.length > 0) {
    const next = pending.pop()!;
    const start = startTicks(next);
    if (start === undefined) continue;
    out.push({ pid: next, start });
    pending.push(...childPids(next));
  }
  return out;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// In the order they were started; each with the descendants seen so far (a
// descendant handed to another parent when its own parent ended is still
// found here).
const started: { root: ProcessId; seen: ProcessId[] }[] = [];

function kill(p: ProcessId, signal: NodeJS.Signals): void {
  if (!running(p)) return;
  try {
    process.kill(p.pid, signal);
  } catch {
    // ended meanwhile
  }
}

// Every started process and descendant still running, the latest first,
// from the `since`th started on.
function live(since: number): ProcessId[] {
  const out = new Map<number, ProcessId>();
  for (const entry of started.slice(since).reverse()) {
    if (running(entry.root)) entry.seen = [...processTree(entry.root.pid), ...entry.seen];
    for (const p of entry.seen) if (!out.has(p.pid) && running(p)) out.set(p.pid, p);
  }
  return [...out.values()];
}

function killAllNow(): void {
  for (const p of live(0)) kill(p, 'SIGKILL');
}

// Ends at once every process of a run's list that still runs, with its
// descendants (all found before any is ended, so none is handed away first).
export function killListed(list: string): void {
  let text = '';
  try {
    text = readFileSync(list, 'utf8');
  } catch {
    return;
  }
  const roots = text.split('\n').filter(Boolean).map((line) => {
    const [pid, start] = line.split(' ');
    return { pid: Number(pid), start };
  });
  const all = roots.filter(running).flatMap((p) => processTree(p.pid));
  for (const p of all) kill(p, 'SIGKILL');
}

let handlersInstalled = false;
function installHandlers(): void {
  if (handlersInstalled) return;
  handlersInstalled = true;
  process.on('exit', killAllNow);
  for (const [signal, code] of [['SIGINT', 130], ['SIGTERM', 143], ['SIGHUP', 129]] as const) {
    process.on(signal, () => {
      killAllNow();
      process.exit(code);
    });
  }
}

// Counts a process as started here; its descendants are found when it is
// stopped.
export function track(pid: number | undefined): void {
  if (pid === undefined) return;
  const start = startTicks(pid);
  if (start === undefined) return;
  installHandlers();
  const list = process.env.TILLORA_STARTED_LIST;
  if (list) appendFileSync(list, `${pid} ${start}\n`);
  const root = { pid, start };
  started.push({ root, seen: [root] });
}

// The mark of what is started from now on.
export function startedMark(): number {
  return started.length;
}

// The processes started from `since` on (and their descendants) that still run.
export function startedRunning(since = 0): ProcessId[] {
  return live(since);
}

// Ends every process started from `since` on that still runs, with its
// descendants: SIGTERM, then SIGKILL to any still running after the grace
// period. Resolves once all have ended.
export async function stopStarted(since = 0, graceMs = 3000): Promise<void> {
  const left = live(since);
  for (const p of left) kill(p, 'SIGTERM');
  for (let waited = 0; waited < graceMs && left.some(running); waited += 50) await sleep(50);
  for (const p of left) kill(p, 'SIGKILL');
  for (let waited = 0; waited < graceMs && left.some(running); waited += 50) await sleep(50);
  started.splice(since);
}
