import { describe, expect, it } from 'vitest';
import { BOOT_RETRIES, bootRetryDelay, bootWithRetries } from './boot';

function failingTimes(failures: number) {
  let calls = 0;
  const attempt = async () => {
    calls++;
    if (calls <= failures) throw new Error(`attempt ${calls} failed`);
    return 'loaded';
  };
  return { attempt, calls: () => calls };
}

describe('boot retries', () => {
  it.each([[0, 250], [1, 400], [4, 850], [5, 1000], [19, 1000]])('waits %i → %i ms', (n, ms) => {
    expect(bootRetryDelay(n)).toBe(ms);
  });

  it('a back end that answers the fourth attempt is waited for 250 + 400 + 550 ms', async () => {
    const sleeps: number[] = [];
    const { attempt, calls } = failingTimes(3);
    const outcome = await bootWithRetries(attempt, { sleep: async (ms) => void sleeps.push(ms) });
    expect(outcome).toEqual({ ok: true, value: 'loaded' });
    expect(sleeps).toEqual([250, 400, 550]);
    expect(calls()).toBe(4);
  });

  it('gives up after 21 attempts and 17,750 ms of waiting, with the last error', async () => {
    const sleeps: number[] = [];
    const { attempt, calls } = failingTimes(Infinity);
    const outcome = await bootWithRetries(attempt, { sleep: async (ms) => void sleeps.push(ms) });
    expect(calls()).toBe(BOOT_RETRIES + 1);
    expect(sleeps.reduce((a, b) => a + b, 0)).toBe(17_750);
    expect(outcome).toMatchObject({ ok: false, error: new Error('attempt 21 failed') });
  });

  it('a cancelled boot stops and reports nothing', async () => {
    let cancel = false;
    const { attempt, calls } = failingTimes(Infinity);
    const outcome = await bootWithRetries(attempt, {
      sleep: async () => {
        cancel = true;
      },
      cancelled: () => cancel,
    });
    expect(outcome).toEqual({ ok: false, cancelled: true });
    expect(calls()).toBe(1);
  });
});
