import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// The end-to-end tests: each file starts its own server on its own database
// (a port the server picks), its own browser profile and, for the real window,
// its own Xvfb display, so files can run side by side. A small machine runs
// them one at a time, so that no journey waits on a starved processor.
const workers = Math.max(1, Math.min(2, Math.floor(availableParallelism() / 2.5)));

export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.ts'],
    fileParallelism: workers > 1,
    maxWorkers: workers,
    testTimeout: 60_000,
    hookTimeout: 90_000,
  },
});
