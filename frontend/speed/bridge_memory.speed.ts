// The window's memory for the largest command call the bridge takes (a JSON
// text of 4 MiB, the same bound as an HTTP request's body), and for calls
// past it (refused without being read past the bound): the peak resident
// memory (VmHWM) of the `tillora` process, where the call is parsed, and the
// resident memory of its web process, where the page builds the text, read
// from /proc before and after each call. Prints the figures; asserts nothing
// about memory beyond the answers.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { AppWindow } from '../e2e/window';
import { windowPids } from './windowProcesses';

const MIB = 1024 * 1024;
let home: string;
let app: AppWindow | undefined;

beforeAll(async () => {
  home = mkdtempSync(path.join(os.tmpdir(), 'tillora-bridge-memory-'));
  app = await AppWindow.open({ dbPath: path.join(home, 'tillora.db'), home: path.join(home, 'app') });
});

afterAll(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true });
});

function statusKb(pid: number, key: string): number {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(key));
  return line ? Number(line.split(/\s+/)[1]) : -1;
}

// One call whose message is `size` bytes long (the key's length as the page
// would send it), answered with what the bridge said.
const call = `
  const size = arguments[0];
  const bare = JSON.stringify({ key: 'k'.repeat(arguments[1]), command: 'create_account', args: { body: { name: '' } } });
  const name = 'n'.repeat(size - bare.length);
  window.__TILLORA__.invoke('create_account', { body: { name } })
    .then((v) => done({ ok: true, value: v }), (e) => done({ ok: false, detail: e && (e.detail || String(e)) }));`;

test('the window memory for the largest call taken and for calls past it', async () => {
  await app!.text('Tillora');
  const { shell, web } = windowPids();
  const figures: string[] = [];
  const read = (what: string) => {
    const webKb = web.map((pid) => statusKb(pid, 'VmRSS:')).reduce((a, b) => a + b, 0);
    figures.push(
      `${what}: tillora VmHWM ${Math.round(statusKb(shell, 'VmHWM:') / 1024)} MB, VmRSS ${Math.round(
        statusKb(shell, 'VmRSS:') / 1024,
      )} MB; web process VmRSS ${Math.round(webKb / 1024)} MB`,
    );
    console.log(figures[figures.length - 1]);
  };
  read('booted');
  // The invoke key is 20 characters (kInvokeKeyLength, shell/invoke_key.h).
  const taken = await app!.exec<{ ok: boolean; detail?: string }>(call, 4 * MIB, 20);
  expect(taken.detail ?? '').toContain('at most 4000 characters');
  read('a call of 4 MiB (read, refused by the text limit)');
  for (const size of [4 * MIB + 1, 50 * MIB]) {
    const refused = await app!.exec<{ ok: boolean; detail?: string }>(call, size, 20);
    expect(refused.detail).toBe('command call is larger than 4194304 bytes');
    read(`a call of ${(size / MIB).toFixed(size % MIB ? 6 : 0)} MiB (refused by its size)`);
  }
});
