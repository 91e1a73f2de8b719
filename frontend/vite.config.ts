import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import react from '@vitejs/plugin-react';
import { createLogger, type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { FONT_FILES } from './fonts.config.ts';

const require = createRequire(import.meta.url);

// Copies the fonts out of their npm packages into dist/fonts/ under the names
// the stylesheet uses; the stylesheet's /fonts/ URLs stay absolute.
function interfaceFonts(): Plugin {
  return {
    name: 'tillora-interface-fonts',
    apply: 'build',
    generateBundle() {
      for (const [fileName, source] of Object.entries(FONT_FILES)) {
        this.emitFile({ type: 'asset', fileName: `fonts/${fileName}`, source: readFileSync(require.resolve(source)) });
      }
    },
  };
}

// The stylesheet's /fonts/ URLs are meant to stay as written (the fonts are
// emitted by the plugin above), so Vite's "didn't resolve" notice about them is
// dropped; every other message passes through.
const logger = createLogger();
const warnOnce = logger.warnOnce.bind(logger);
logger.warnOnce = (msg, options) => {
  if (/^\/fonts\/\S+\.ttf referenced in .* didn't resolve at build time/.test(msg)) return;
  warnOnce(msg, options);
};

export default defineConfig({
  customLogger: logger,
  plugins: [react(), interfaceFonts()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Everything is embedded in the executable and served by path: no inlined
    // data URLs, no module-preload polyfill fetches.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/testing/setup.ts'],
    testTimeout: 30_000,
  },
});
