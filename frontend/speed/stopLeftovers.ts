// Set up before every speed script: whatever a test started and left
// running, because it failed, was aborted or ran out of time, ends before the
// next test starts, so that no display, driver or window of one test stands
// in the way of the next.
import { afterEach, beforeEach } from 'vitest';
import { startedMark, stopStarted } from '../e2e/processes';

let mark = 0;
beforeEach(() => {
  mark = startedMark();
});
afterEach(async () => {
  await stopStarted(mark);
});
