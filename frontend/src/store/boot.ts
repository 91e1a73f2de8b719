// The boot load: settings, accounts, scenarios and bills fetched together,
// retried while the back end is not ready yet (the first attempts of a fresh
// start may race the database's creation).

export const BOOT_RETRIES = 20;

// The wait before attempt n + 1 after attempt n failed: 250, 400, 550, 700,
// 850 ms, then 1,000 ms.
export function bootRetryDelay(n: number): number {
  return Math.min(1000, 250 + 150 * n);
}

export type BootOutcome<T> = { ok: true; value: T } | { ok: false; error: unknown } | { ok: false; cancelled: true };

export interface BootOptions {
  sleep?: (ms: number) => Promise<void>;
  cancelled?: () => boolean;
}

const realSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// Runs `attempt` until it succeeds, at most BOOT_RETRIES + 1 times, waiting
// `bootRetryDelay(n)` after failed attempt n. A cancelled boot stops at the
// next step and reports no result.
export async function bootWithRetries<T>(attempt: () => Promise<T>, options: BootOptions = {}): Promise<BootOutcome<T>> {
  const sleep = options.sleep ?? realSleep;
  const cancelled = options.cancelled ?? (() => false);
  for (let n = 0; ; n++) {
    try {
      const value = await attempt();
      return cancelled() ? { ok: false, cancelled: true } : { ok: true, value };
    } catch (error) {
      if (cancelled()) return { ok: false, cancelled: true };
      if (n >= BOOT_RETRIES) return { ok: false, error };
      await sleep(bootRetryDelay(n));
      if (cancelled()) return { ok: false, cancelled: true };
    }
  }
}
