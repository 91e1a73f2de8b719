// The runner's own side of the harness's process list (e2e/processes.ts):
// set up in the runner's process before any worker starts, it names the
// run's list for the workers, and ends what the list holds when the runner
// is signalled or exits, the workers that started them ended or not.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { killListed } from './processes';

export default function setup(): () => void {
  const dir = mkdtempSync(path.join(tmpdir(), 'tillora-started-'));
  const list = path.join(dir, 'started');
  writeFileSync(list, '');
  process.env.TILLORA_STARTED_LIST = list;
  const end = () => killListed(list);
  process.on('exit', end);
  for (const [signal, code] of [['SIGINT', 130], ['SIGTERM', 143], ['SIGHUP', 129]] as const) {
    process.on(signal, () => {
      end();
      process.exit(code);
    });
  }
  return () => {
    end();
    rmSync(dir, { recursive: true, force: true });
  };
}
