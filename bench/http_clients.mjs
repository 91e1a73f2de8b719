// Answers a second with N clients at once, against one or more servers in
// turn (A B A B ...), on loopback only.
//
//   node bench/http_clients.mjs DB_FILE COMMAND [CLIENTS] [REQUESTS] [ROUNDS] NAME=SERVER[,VAR=VALUE...] ...
//
// COMMAND is `project_store` (POST /projection as the page's store asks:
// only the debt payments' amounts, to the horizon) or `this_month` (GET
// /this_month). CLIENTS is a comma list of client counts (default 1,8);
// each client keeps one connection alive and sends REQUESTS requests
// (default 40) one after the other, so every loop is bounded. ROUNDS
// (default 3) repeats the whole set of servers and client counts, the
// servers taking turns, and the median of the rounds is printed with each
// round's figure beside it.
//
// Each SERVER is a tillora-server binary; VAR=VALUE pairs after it are set
// in its environment (an allocator to preload, say). Every server runs on
// its own copy of DB_FILE (a file an older server cannot read must be one
// it seeded), listens on a port of the system's choosing, and is stopped by
// its own process id when the run ends, whatever happens. The script
// measures and never judges; the 1-minute load is printed at the start and
// at the end of the run.
import { spawn } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const [dbArg, commandName, clientsArg = '1,8', requestsArg = '40', roundsArg = '3', ...serverArgs] = process.argv.slice(2);
const commands = {
  project_store: { method: 'POST', path: '/projection', body: '{"bills_applied":"debt_payments"}' },
  this_month: { method: 'GET', path: '/this_month', body: undefined },
};
const command = commands[commandName];
if (!dbArg || !command || serverArgs.length === 0)
  throw new Error('usage: http_clients.mjs DB_FILE project_store|this_month [CLIENTS] [REQUESTS] [ROUNDS] NAME=SERVER[,VAR=VALUE...] ...');
const clientCounts = clientsArg.split(',').map(Number);
const requests = Number(requestsArg);
const rounds = Number(roundsArg);
const servers = serverArgs.map((arg) => {
  const [named, ...vars] = arg.split(',');
  const at = named.indexOf('=');
  return { name: named.slice(0, at), binary: resolve(named.slice(at + 1)), env: Object.fromEntries(vars.map((v) => v.split(/=(.*)/s, 2))) };
});

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

function start(server, db) {
  const child = spawn(server.binary, ['--db', db, '--port', '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, ...server.env },
  });
  const port = new Promise((ok, fail) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(out);
      if (m) ok(Number(m[1]));
    });
    child.on('exit', (code) => fail(new Error(`${server.name} exited with ${code} before listening`)));
  });
  return { child, port };
}

function stop(child) {
  return new Promise((ok) => {
    if (child.exitCode !== null || child.signalCode !== null) return ok();
    child.on('exit', () => ok());
    child.kill('SIGTERM');
  });
}

function ask(agent, port) {
  return new Promise((ok, fail) => {
    const headers = { 'Content-Type': 'application/json' };
    if (command.method !== 'GET') headers.Origin = `http://127.0.0.1:${port}`;
    const req = http.request({ host: '127.0.0.1', port, method: command.method, path: command.path, agent, headers }, (res) => {
      let bytes = 0;
      res.on('data', (c) => (bytes += c.length));
      res.on('end', () => (res.statusCode === 200 ? ok(bytes) : fail(new Error(`${command.path}: ${res.statusCode}`))));
    });
    req.on('error', fail);
    req.end(command.body);
  });
}

// `clients` clients at once, each sending `requests` requests on its own
// kept-alive connection: answers a second over the whole run.
async function throughput(port, clients) {
  const agents = Array.from({ length: clients }, () => new http.Agent({ keepAlive: true, maxSockets: 1 }));
  // Each connection opened and warmed before the clock starts.
  await Promise.all(agents.map(async (a) => { for (let i = 0; i < 3; i++) await ask(a, port); }));
  const t0 = performance.now();
  await Promise.all(
    agents.map(async (a) => {
      for (let i = 0; i < requests; i++) await ask(a, port);
    }),
  );
  const seconds = (performance.now() - t0) / 1000;
  for (const a of agents) a.destroy();
  return (clients * requests) / seconds;
}

const dir = mkdtempSync(join(tmpdir(), 'tillora-http-clients-'));
const running = [];
const stopAll = () => Promise.all(running.map((r) => stop(r.child)));
process.on('SIGINT', () => stopAll().then(() => process.exit(130)));
process.on('SIGTERM', () => stopAll().then(() => process.exit(143)));
try {
  for (const [i, server] of servers.entries()) {
    const db = join(dir, `${i}.db`);
    copyFileSync(resolve(dbArg), db);
    const started = start(server, db);
    running.push(started);
    server.port = await started.port;
  }
  console.log(`${commandName}, ${requests} requests a client, ${rounds} rounds; load at start ${loadavg()[0].toFixed(1)}`);
  const figures = new Map();
  for (let round = 0; round < rounds; round++)
    for (const clients of clientCounts)
      for (const server of servers) {
        const key = `${server.name} ${clients}`;
        if (!figures.has(key)) figures.set(key, []);
        figures.get(key).push(await throughput(server.port, clients));
      }
  for (const server of servers) {
    const one = median(figures.get(`${server.name} ${clientCounts[0]}`));
    for (const clients of clientCounts) {
      const all = figures.get(`${server.name} ${clients}`);
      const m = median(all);
      console.log(
        `${server.name}: ${clients} clients ${m.toFixed(1)} answers/s (${all.map((x) => x.toFixed(1)).join(', ')}), ` +
          `${(m / one).toFixed(2)}x its ${clientCounts[0]}-client rate`,
      );
    }
  }
  console.log(`load at end ${loadavg()[0].toFixed(1)}`);
} finally {
  await stopAll();
  rmSync(dir, { recursive: true, force: true });
}
