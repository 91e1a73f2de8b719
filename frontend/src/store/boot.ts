// The boot load: settings, accounts, scenarios and bills fetched together.
//
// Inside the desktop shell the page's first calls wait for the database's
// start-up, so a failure is either one that passes (another program holds
// the file for a moment; retried) or one that lasts until the person acts
// (a newer, damaged or foreign file, a link to a file that is not there, a
// folder that cannot be written, a backup that cannot be written, no known
// place for the data). The back end marks the lasting ones with their code;
// they are shown at once with its words, since no retry can mend them.

export const BOOT_RETRIES = 20;

// The wait before attempt n + 1 after attempt n failed: 250, 400, 550, 700,
// 850 ms, then 1,000 ms.
export function bootRetryDelay(n: number): number {
  return Math.min(1000, 250 + 150 * n);
}

// The codes of the start-up's lasting problems, and what the page calls each.
export const LASTING_BOOT_PROBLEMS: Readonly<Record<string, { title: string; canRetry: boolean }>> = {
  data_file_newer: { title: 'This data file is from a newer version of Tillora', canRetry: true },
  data_file_damaged: { title: 'Your data file is damaged', canRetry: true },
  data_not_writable: { title: 'Tillora cannot save your data', canRetry: true },
  backup_not_writable: { title: 'Tillora could not save a backup of your data', canRetry: true },
  data_file_missing: { title: 'Your data file cannot be found', canRetry: true },
  data_file_foreign: { title: 'This is not a Tillora data file', canRetry: true },
  // Where the data lives is settled when Tillora starts: only a restart helps.
  data_path_unknown: { title: 'Tillora could not find where to keep your data', canRetry: false },
};

// The code of a failure, as the back end set it.
export function bootErrorCode(error: unknown): string | null {
  const code = error !== null && typeof error === 'object' ? (error as { code?: unknown }).code : undefined;
  return typeof code === 'string' ? code : null;
}

// What the page calls a lasting problem, by its code; nothing for any other.
export function lastingBootProblem(code: string | null): { title: string; canRetry: boolean } | undefined {
  return code !== null && Object.hasOwn(LASTING_BOOT_PROBLEMS, code) ? LASTING_BOOT_PROBLEMS[code] : undefined;
}

export function isLastingBootError(error: unknown): boolean {
  return lastingBootProblem(bootErrorCode(error)) !== undefined;
}

export type BootOutcome<T> = { ok: true; value: T } | { ok: false; error: unknown } | { ok: false; cancelled: true };

export interface BootOptions {
  sleep?: (ms: number) => Promise<void>;
  cancelled?: () => boolean;
}

const realSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// Runs `attempt` until it succeeds, at most BOOT_RETRIES + 1 times, waiting
// `bootRetryDelay(n)` after failed attempt n; a lasting failure ends it at
// once. A cancelled boot stops at the next step and reports no result.
export async function bootWithRetries<T>(attempt: () => Promise<T>, options: BootOptions = {}): Promise<BootOutcome<T>> {
  const sleep = options.sleep ?? realSleep;
  const cancelled = options.cancelled ?? (() => false);
  for (let n = 0; ; n++) {
    try {
      const value = await attempt();
      return cancelled() ? { ok: false, cancelled: true } : { ok: true, value };
    } catch (error) {
      if (cancelled()) return { ok: false, cancelled: true };
      if (n >= BOOT_RETRIES || isLastingBootError(error)) return { ok: false, error };
      await sleep(bootRetryDelay(n));
      if (cancelled()) return { ok: false, cancelled: true };
    }
  }
}
