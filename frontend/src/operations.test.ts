// Every `Api` method against the operation table (`operations.json`, the
// table the server's routes are kept to), in both transports: the command and
// argument object sent over the shell's bridge, and the HTTP method, path,
// query and body sent outside it.
//
// A method's arguments are, in order, the operation's path parameters, its
// query values, then its body; the test calls each method with distinct
// values in those places and expects each to arrive under its own key.
import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, it, vi } from 'vitest';
import operations from './operations.json';

type ApiModule = typeof import('./api');
type Operation = ApiModule['operationTable'][number];
type Method = (...args: unknown[]) => Promise<unknown>;

// Commands of the table that the page has no method for. Every HTTP
// operation has one today; a new operation without a method must be named
// here, so that it cannot go unnoticed.
const withoutMethod: readonly string[] = [];

afterEach(() => {
  vi.unstubAllGlobals();
});

async function loadInShell(seen: Array<[string, Record<string, unknown>]>) {
  vi.stubGlobal('window', {
    __TILLORA__: {
      invoke: async (command: string, args: Record<string, unknown>) => {
        seen.push([command, args]);
        return null;
      },
    },
  });
  vi.resetModules();
  return (await import('./api')) as ApiModule;
}

async function loadOutsideShell(sent: Array<[string, RequestInit]>) {
  vi.stubGlobal('window', {});
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    sent.push([url, init]);
    return new Response(null, { status: 204 });
  });
  vi.resetModules();
  return (await import('./api')) as ApiModule;
}

const pathKeys = (op: Operation) => [...op.path.matchAll(/\{(\w+)\}/g)].map((m) => m[1]);

// The arguments of a call, in the method's order, and the argument object they
// must become.
function probeCall(op: Operation): { positional: unknown[]; args: Record<string, unknown> } {
  const args: Record<string, unknown> = {};
  const positional: unknown[] = [];
  let n = 100;
  for (const key of pathKeys(op)) {
    args[key] = ++n;
    positional.push(args[key]);
  }
  for (const q of op.query) {
    args[q.key] = q.integer ? ++n : `${q.key}-text`;
    positional.push(args[q.key]);
  }
  if (op.body !== null) {
    args[op.body] = { sent_by: op.command };
    positional.push(args[op.body]);
  }
  return { positional, args };
}

function expectedUrl(op: Operation, args: Record<string, unknown>): string {
  const path = op.path.replace(/\{(\w+)\}/g, (_, key: string) => String(args[key]));
  const query = op.query.map((q) => `${q.name}=${String(args[q.key])}`).join('&');
  return `http://127.0.0.1:8000${path}${query ? `?${query}` : ''}`;
}

describe('the operation table', () => {
  // The server's table is checked against this file byte for byte, so it
  // stays in the one form JSON.stringify gives it.
  it('is written as JSON.stringify(table, null, 2) and a newline', () => {
    const text = readFileSync(new URL('./operations.json', import.meta.url), 'utf8');
    expect(text).toBe(`${JSON.stringify(JSON.parse(text), null, 2)}\n`);
    expect(Object.keys(JSON.parse(text)[0])).toEqual(['command', 'method', 'path', 'body', 'query', 'body_keys', 'writes']);
  });

  it('holds each command and each method and path once', () => {
    const table = operations as Operation[];
    expect(new Set(table.map((op) => op.command)).size).toBe(table.length);
    expect(new Set(table.map((op) => `${op.method} ${op.path}`)).size).toBe(table.length);
  });
});

describe('every Api method', () => {
  // The command each method sends, learnt by calling it once with no arguments.
  async function commandsOfMethods() {
    const seen: Array<[string, Record<string, unknown>]> = [];
    const { Api, operationTable } = await loadInShell(seen);
    const byCommand = new Map(operationTable.map((op) => [op.command, op]));
    const commands = new Map<string, string>();
    for (const [name, method] of Object.entries(Api)) {
      seen.length = 0;
      await (method as Method)();
      expect(seen, name).toHaveLength(1);
      commands.set(name, seen[0][0]);
    }
    return { commands, byCommand, operationTable };
  }

  it('sends a command of the table, and every command of the table has one method', async () => {
    const { commands, byCommand, operationTable } = await commandsOfMethods();
    const unknown = [...commands].filter(([, command]) => !byCommand.has(command));
    expect(unknown).toEqual([]);
    const used = [...commands.values()];
    expect(new Set(used).size).toBe(used.length);
    const missing = operationTable.map((op) => op.command).filter((c) => !used.includes(c));
    expect(missing).toEqual([...withoutMethod]);
  });

  // Calls every method of the loaded module's Api with the probe arguments of its operation;
  // `check` looks at what the call sent.
  async function probeEachMethod(
    load: () => Promise<ApiModule>,
    check: (name: string, op: Operation, args: Record<string, unknown>) => void,
    clear: () => void,
  ) {
    const { commands, byCommand } = await commandsOfMethods();
    const { Api } = await load();
    for (const [name, method] of Object.entries(Api)) {
      const op = byCommand.get(commands.get(name)!)!;
      const { positional, args } = probeCall(op);
      clear();
      await (method as Method)(...positional);
      check(name, op, args);
    }
  }

  it('sends its arguments under the keys of its operation over the bridge', async () => {
    const seen: Array<[string, Record<string, unknown>]> = [];
    await probeEachMethod(
      () => loadInShell(seen),
      (name, op, args) => expect(seen, name).toEqual([[op.command, args]]),
      () => {
        seen.length = 0;
      },
    );
  });

  it('sends the HTTP request of its operation outside the shell', async () => {
    const sent: Array<[string, RequestInit]> = [];
    await probeEachMethod(() => loadOutsideShell(sent), (name, op, args) => {
      expect(sent, name).toHaveLength(1);
      const [url, init] = sent[0];
      expect({ url, method: init.method, body: init.body }, name).toEqual({
        url: expectedUrl(op, args),
        method: op.method,
        body: op.body === null ? undefined : JSON.stringify(args[op.body]),
      });
    }, () => {
      sent.length = 0;
    });
  });

  it('leaves an optional query value out of the URL when it is not given', async () => {
    const sent: Array<[string, RequestInit]> = [];
    const { Api } = await loadOutsideShell(sent);
    await Api.listSwitches(null);
    await Api.getThisMonth('');
    await Api.markIncomplete('income', 9);
    expect(sent.map(([url]) => url)).toEqual([
      'http://127.0.0.1:8000/scenario_switches',
      'http://127.0.0.1:8000/this_month',
      'http://127.0.0.1:8000/this_month/complete?event_type=income&event_id=9',
    ]);
  });
});
