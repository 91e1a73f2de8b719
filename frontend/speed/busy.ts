// A measure given a time budget instead of a fixed limit that fails it. On a
// machine too busy to measure (its 1-minute load above `SPEED_BUSY_LOAD`, the
// processor count unless set) a measure that runs out of its budget
// (`SPEED_BUDGET_S`, 15 minutes unless set), or fails waiting for the page
// (a WebDriver script or element timeout), is reported as "too busy to
// measure" with the load, and the test passes; on a machine that is not, it
// fails as any fault does. Either way every process the measure started is
// ended before this returns.
import { availableParallelism, loadavg } from 'node:os';
import { startedMark, stopStarted } from '../e2e/processes';

export interface TooBusy {
  too_busy: string;
  load_average_1m: number;
}

export interface BudgetOptions {
  budgetMs?: number;
  busyLoad?: number;
  // The 1-minute load; the system's unless a test gives its own.
  load?: () => number;
  // Ends the budget at a moment of a test's choosing, beside the timer.
  budgetOver?: Promise<unknown>;
}

// How long an abandoned measure is given to notice that its processes have
// ended, before what it started meanwhile is ended too.
const SETTLE_MS = 30_000;

const load1 = () => Number(loadavg()[0].toFixed(1));
const waitedTooLong = /timeout|timed out|no element for/i;

export function isTooBusy(figures: unknown): figures is TooBusy {
  return typeof figures === 'object' && figures !== null && 'too_busy' in figures;
}

// A measure's budget, which is also how long the window may run one page
// script (WebDriver's own limit is 30 s).
export const speedBudgetMs = () => Number(process.env.SPEED_BUDGET_S ?? 900) * 1000;

export async function measureOrBusy<T>(what: string, measure: () => Promise<T>, options: BudgetOptions = {}): Promise<T | TooBusy> {
  const budgetMs = options.budgetMs ?? speedBudgetMs();
  const busyLoad = options.busyLoad ?? Number(process.env.SPEED_BUSY_LOAD ?? availableParallelism());
  const load = options.load ?? load1;
  const mark = startedMark();
  const loadAtStart = load();
  let timer: NodeJS.Timeout | undefined;
  const outOfTime = new Promise<'out of time'>((resolve) => {
    timer = setTimeout(() => resolve('out of time'), budgetMs);
    options.budgetOver?.then(() => resolve('out of time'));
  });
  const run = measure();
  // Once the budget is spent the measure is abandoned: its failure, when its
  // processes are ended under it, is no longer anyone's.
  run.catch(() => undefined);
  let failure: unknown;
  let outcome: { value: T } | 'out of time' | undefined;
  try {
    outcome = await Promise.race([run.then((value) => ({ value })), outOfTime]);
  } catch (e) {
    failure = e;
  } finally {
    clearTimeout(timer);
  }
  if (outcome !== undefined && outcome !== 'out of time') return outcome.value;
  await stopStarted(mark);
  if (outcome === 'out of time') {
    // The abandoned measure may have been starting a process just then.
    let settle: NodeJS.Timeout | undefined;
    await Promise.race([run.catch(() => undefined), new Promise((resolve) => (settle = setTimeout(resolve, SETTLE_MS)))]);
    clearTimeout(settle);
    await stopStarted(mark);
  }
  const loadNow = Math.max(loadAtStart, load());
  const why = outcome === 'out of time' ? `did not finish within ${Math.round(budgetMs / 1000)} s` : String(failure);
  if (loadNow > busyLoad && (outcome === 'out of time' || waitedTooLong.test(why))) {
    const tooBusy = { too_busy: `${what}: the machine was too busy to measure (load ${loadNow} above ${busyLoad}; ${why})`, load_average_1m: loadNow };
    console.warn(tooBusy.too_busy);
    return tooBusy;
  }
  if (failure !== undefined) throw failure;
  throw new Error(`${what} ${why} at load ${loadNow}`);
}
