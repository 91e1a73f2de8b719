import { describe, expect, it } from 'vitest';
import { makeApiError } from '../api';
import { BOOT_RETRIES, bootRetryDelay, bootWithRetries, isLastingBootError } from './boot';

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

  it('ends at once on a problem that lasts, and keeps retrying one that passes', async () => {
    const cases: Array<[string, number, number[]]> = [
      ['data_file_damaged', 1, []],
      ['error', BOOT_RETRIES + 1, Array.from({ length: BOOT_RETRIES }, (_, n) => bootRetryDelay(n))],
    ];
    for (const [code, attempts, waits] of cases) {
      const sleeps: number[] = [];
      let calls = 0;
      const refusal = makeApiError('the back end says why', code);
      const outcome = await bootWithRetries(
        async () => {
          calls++;
          throw refusal;
        },
        { sleep: async (ms) => void sleeps.push(ms) },
      );
      expect(outcome).toEqual({ ok: false, error: refusal });
      expect(calls).toBe(attempts);
      expect(sleeps).toEqual(waits);
    }
  });
});

describe('boot error classification', () => {
  it.each([
    ['data_file_newer', true],
    ['data_file_damaged', true],
    ['data_not_writable', true],
    ['backup_not_writable', true],
    ['data_file_missing', true],
    ['data_file_foreign', true],
    ['data_path_unknown', true],
    ['error', false], // "database is locked" and every other passing failure
    ['confirm_required', false],
    ['toString', false],
  ])('the code %s lasts: %s', (code, lasting) => {
    expect(isLastingBootError(makeApiError('why', code))).toBe(lasting);
  });

  it('a failure without a code passes', () => {
    for (const error of [new Error('fetch failed'), 'Command x not found', null, undefined, { detail: 'x' }]) {
      expect(isLastingBootError(error)).toBe(false);
    }
  });
});
