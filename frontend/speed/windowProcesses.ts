// The processes of the real window the speed scripts read from /proc: the
// shell binary's own and its web processes (where the page runs).
import { readdirSync, readFileSync } from 'node:fs';
import { shellBinary } from '../e2e/harness';

function argv0(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
  } catch {
    return '';
  }
}

// Fields of /proc/PID/stat after the command name (field 3 is the first).
function statFields(pid: number): string[] {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  } catch {
    return [];
  }
}

export function windowPids(): { shell: number; web: number[] } {
  const binary = shellBinary();
  const all = readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number);
  const shell = all.find((pid) => argv0(pid) === binary);
  if (shell === undefined) throw new Error('the window process was not found');
  const parent = (pid: number) => Number(statFields(pid)[1] ?? -1);
  return { shell, web: all.filter((pid) => parent(pid) === shell && argv0(pid).includes('WebKitWebProcess')) };
}

// The user and system CPU time the processes have used so far, in ms (the
// kernel counts it in clock ticks of 10 ms).
export function cpuMs(pids: readonly number[]): number {
  let ticks = 0;
  for (const pid of pids) {
    const f = statFields(pid);
    ticks += Number(f[11] ?? 0) + Number(f[12] ?? 0);
  }
  return ticks * 10;
}
