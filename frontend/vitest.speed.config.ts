import { defineConfig } from 'vitest/config';

// Speed measurements of the views in Chromium and the real window (`npm run
// speed`): they report figures and assert nothing about time, so they are not
// part of the tests. A measure has its own budget (speed/busy.ts), which says
// when the machine was too busy to measure; the runner's limit stands behind
// it, what a test leaves running ends before the next one starts, and a
// signal to the run ends every process it started.
export default defineConfig({
  test: {
    include: ['speed/**/*.speed.ts'],
    globalSetup: ['e2e/startedList.ts'],
    setupFiles: ['speed/stopLeftovers.ts'],
    fileParallelism: false,
    testTimeout: 3_600_000,
    hookTimeout: 600_000,
  },
});
