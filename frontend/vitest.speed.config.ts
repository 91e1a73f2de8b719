import { defineConfig } from 'vitest/config';

// Speed measurements of the views in Chromium (`npm run speed`): they report
// figures and assert nothing about time, so they are not part of the tests.
export default defineConfig({
  test: {
    include: ['speed/**/*.speed.ts'],
    fileParallelism: false,
    testTimeout: 300_000,
    hookTimeout: 120_000,
  },
});
