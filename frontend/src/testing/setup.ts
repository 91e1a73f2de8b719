// The suite runs many jsdom files side by side, often on a machine busy with
// other work: a view that draws in half a second alone can take several
// there. The waits for what a view draws after its answers (findBy…,
// waitFor) and each test (vite.config.ts) get room for that, so a slow
// machine fails no test; a test whose awaited text never comes still fails,
// only later. Files without a document do not load the testing library.
if (typeof document !== 'undefined') {
  const { configure } = await import('@testing-library/dom');
  configure({ asyncUtilTimeout: 10_000 });
}

export {};
