// The command bridge's round trip in the real window against its floor: a bare
// WebKitGTK window (shell/echo/bridge_echo) whose handler answers the same kind
// of message at once. Both windows run side by side, each under its own Xvfb
// and WebKitWebDriver; the page of each times batches of sequential calls
// (`get_settings` through `window.__TILLORA__.invoke` in the application, a
// posted JSON text parsed back in the echo window), the two taking turns, batch
// by batch. The application works on the realistic household of
// bench/seed_realistic_db. Prints the figures; asserts nothing about time.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { Driver, median, type Session, Xvfb } from '../e2e/harness';
import { AppWindow } from '../e2e/window';

const build = process.env.TILLORA_BUILD_DIR ?? path.resolve(import.meta.dirname, '../../build');
const CALLS_PER_BATCH = 200;
const BATCHES = 15;

// Each script runs `n` calls one after the other and answers the time of the
// whole batch in milliseconds (the page's clock may be coarse, a batch is not).
const appBatch = `
  const n = arguments[0];
  (async () => {
    const t0 = performance.now();
    for (let i = 0; i < n; i++) await window.__TILLORA__.invoke('get_settings', {});
    done(performance.now() - t0);
  })().catch((e) => done(String(e)));`;

const echoBatch = `
  const n = arguments[0];
  const handler = window.webkit.messageHandlers.echo;
  (async () => {
    const t0 = performance.now();
    for (let i = 0; i < n; i++) {
      const message = JSON.stringify({ key: 'k'.repeat(20), command: 'get_settings', args: {} });
      JSON.parse(await handler.postMessage(message));
    }
    done(performance.now() - t0);
  })().catch((e) => done(String(e)));`;

let home: string;
let app: AppWindow | undefined;
let echoDisplay: Xvfb | undefined;
let echoDriver: Driver | undefined;
let echo: Session | undefined;

beforeAll(async () => {
  home = mkdtempSync(path.join(os.tmpdir(), 'tillora-bridge-speed-'));
  const dbPath = path.join(home, 'tillora.db');
  execFileSync(path.join(build, 'bench', 'seed_realistic_db'), [dbPath], { stdio: 'inherit' });
  app = await AppWindow.open({ dbPath, home: path.join(home, 'app') });
  echoDisplay = await Xvfb.start();
  echoDriver = await Driver.start({ ...process.env, DISPLAY: echoDisplay.display, LIBGL_ALWAYS_SOFTWARE: '1', NO_AT_BRIDGE: '1' });
  echo = await echoDriver.newSession(path.join(build, 'shell', 'bridge_echo'));
});

afterAll(async () => {
  await echo?.close();
  await echoDriver?.stop();
  await echoDisplay?.stop();
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true });
});

test('bridge round trip of get_settings against a bare echo window', async () => {
  // The page has booted when the bridge answers; a warm-up batch each.
  await app!.text('Tillora');
  await app!.exec<number>(appBatch, 50);
  await echo!.exec<number>(echoBatch, 50);

  const appMs: number[] = [];
  const echoMs: number[] = [];
  const ratios: number[] = [];
  for (let b = 0; b < BATCHES; b++) {
    const a = await app!.exec<number | string>(appBatch, CALLS_PER_BATCH);
    const e = await echo!.exec<number | string>(echoBatch, CALLS_PER_BATCH);
    expect(typeof a, String(a)).toBe('number');
    expect(typeof e, String(e)).toBe('number');
    appMs.push((a as number) / CALLS_PER_BATCH);
    echoMs.push((e as number) / CALLS_PER_BATCH);
    ratios.push((a as number) / (e as number));
  }
  const f = (x: number) => x.toFixed(3);
  console.log(
    `bridge round trip, ${BATCHES} batches of ${CALLS_PER_BATCH} calls, per call:\n` +
      `  application get_settings  median ${f(median(appMs))} ms\n` +
      `  bare echo window          median ${f(median(echoMs))} ms\n` +
      `  ratio (per batch)         median ${f(median(ratios))}`,
  );
});
