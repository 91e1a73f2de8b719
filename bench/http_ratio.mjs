// A command over HTTP against its floor: the same tillora-server sending a
// static file of the same size (the command's own answer, saved once).
//
//   node bench/http_ratio.mjs [BUILD_DIR] [PAIRS] [SCALE] [COMMAND]
//
// COMMAND is `project` (the default: POST /projection with {}),
// `project_store` (the same as the page's store asks for it, with only the
// debt payments' amounts), `list_bills` (GET /bills: every live bill's whole row), `this_month` (GET
// /this_month: Cash Flow's month), `list_sandbox_bills` (GET
// /sandboxes/ID/bills: a sandbox's own bills; a sandbox holding one bill is
// made first when the file has none) or `get_statement_window` (GET
// /accounts/ID/statement_window of the first card paid in full, else the
// first card).
//
// Seeds the realistic household (bench/seed_realistic_db) into a temporary
// file, starts tillora-server on it with a port of the system's choosing, then
// sends the two requests in turn on one kept-alive connection, PAIRS times
// (default 300) after a warm-up, and prints the medians and the median of the
// per-pair ratios. It measures and never judges.
//
// Each request carries the headers a browser's fetch sends, compression
// offered included, and a body that arrives encoded is decoded before the
// clock stops, as a page would have to; the same run repeats without an
// offered encoding, as a plain client asks, and once more with a new
// connection for every request. SCALE (default 1) seeds a heavier household
// (2: twice the accounts and bills, about 600 amount changes; 78: about 5,000
// bills). HTTP_RATIO_DB names a data file to copy instead of seeding one
// (seeding thousands of bills takes minutes on a busy machine).
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import zlib from 'node:zlib';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const build = resolve(process.argv[2] ?? process.env.TILLORA_BUILD_DIR ?? 'build');
const pairs = Number(process.argv[3] ?? 300);
const scale = Number(process.argv[4] ?? 1);
// A command's path may need a record of the file: `find` reads or makes it
// through `call` (method, path, body → parsed answer) and gives the path.
const commands = {
  project: { method: 'POST', path: '/projection', body: '{}' },
  project_store: { method: 'POST', path: '/projection', body: '{"bills_applied":"debt_payments"}' },
  list_bills: { method: 'GET', path: '/bills', body: undefined },
  this_month: { method: 'GET', path: '/this_month', body: undefined },
  list_sandbox_bills: {
    method: 'GET',
    body: undefined,
    find: async (call) => {
      for (const s of await call('GET', '/sandboxes'))
        if ((await call('GET', `/sandboxes/${s.id}/bills`)).length > 0) return `/sandboxes/${s.id}/bills`;
      const made = await call('POST', '/sandboxes', { label: 'Plan' });
      await call('POST', `/sandboxes/${made.id}/bills`, { label: 'Medicare', amount: 175, start_month: '2030-01-01' });
      return `/sandboxes/${made.id}/bills`;
    },
  },
  get_statement_window: {
    method: 'GET',
    body: undefined,
    find: async (call) => {
      const cards = (await call('GET', '/accounts')).filter((a) => a.type === 'credit_card');
      const card = cards.find((a) => a.cc_payment_type === 'full') ?? cards[0];
      if (!card) throw new Error('the file holds no credit card');
      return `/accounts/${card.id}/statement_window`;
    },
  },
};
const commandName = process.argv[5] ?? 'project';
const command = commands[commandName];
if (!command) throw new Error(`no such command to measure: ${commandName} (${Object.keys(commands).join(', ')})`);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

function startServer(db, staticDir) {
  const server = spawn(join(build, 'server/tillora-server'), ['--db', db, '--port', '0', '--static', staticDir], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const port = new Promise((ok, fail) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(out);
      if (m) ok(Number(m[1]));
    });
    server.on('exit', (code) => fail(new Error(`tillora-server exited with ${code} before listening`)));
  });
  return { server, port };
}

function stopServer(server) {
  return new Promise((ok) => {
    if (server.exitCode !== null || server.signalCode !== null) return ok();
    server.on('exit', () => ok());
    server.kill('SIGTERM');
  });
}

// What Chromium's fetch() sends from the page for a JSON request.
const browserHeaders = {
  Accept: '*/*',
  'Accept-Encoding': 'gzip, deflate, br, zstd',
  'Accept-Language': 'en-US,en;q=0.9',
  'User-Agent': 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36',
  'Sec-Fetch-Dest': 'empty',
  'Sec-Fetch-Mode': 'cors',
  'Sec-Fetch-Site': 'same-origin',
};

function decoded(res, raw) {
  switch (res.headers['content-encoding']) {
    case 'br':
      return zlib.brotliDecompressSync(raw);
    case 'gzip':
      return zlib.gunzipSync(raw);
    case 'deflate':
      return zlib.inflateSync(raw);
    default:
      return raw;
  }
}

function request(agent, port, method, path, body, extraHeaders) {
  return new Promise((ok, fail) => {
    const headers = { 'Content-Type': 'application/json', ...extraHeaders };
    if (method !== 'GET') headers.Origin = `http://127.0.0.1:${port}`;
    const req = http.request(
      { host: '127.0.0.1', port, method, path, agent, headers },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const text = decoded(res, Buffer.concat(chunks));
          if (res.statusCode !== 200) fail(new Error(`${method} ${path}: ${res.statusCode} ${text}`));
          else ok({ text, encoding: res.headers['content-encoding'] ?? 'none' });
        });
      },
    );
    req.on('error', fail);
    req.end(body);
  });
}

async function timed(fn) {
  const t0 = performance.now();
  const out = await fn();
  return [performance.now() - t0, out];
}

const dir = mkdtempSync(join(tmpdir(), 'tillora-http-ratio-'));
let server;
try {
  const db = join(dir, 'tillora.db');
  const staticDir = join(dir, 'static');
  mkdirSync(staticDir);
  if (process.env.HTTP_RATIO_DB) copyFileSync(process.env.HTTP_RATIO_DB, db);
  else execFileSync(join(build, 'bench/seed_realistic_db'), [db, String(scale)], { stdio: 'inherit' });
  const started = startServer(db, staticDir);
  server = started.server;
  const port = await started.port;
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const fresh = new http.Agent({ keepAlive: false, maxSockets: 1 });

  const call = async (method, path, body) =>
    JSON.parse((await request(agent, port, method, path, body === undefined ? undefined : JSON.stringify(body), {})).text);
  const commandPath = command.find ? await command.find(call) : command.path;
  const ask = (via, headers) => request(via, port, command.method, commandPath, command.body, headers);
  const doc = (await ask(agent, {})).text;
  writeFileSync(join(staticDir, 'answer.json'), doc);
  const fmt = (x) => x.toFixed(3);
  console.log(`${commandName}: ${doc.length} bytes (scale ${scale}); ${pairs} pairs`);

  for (const [label, headers, via] of [
    ['browser headers, kept-alive connection', browserHeaders, agent],
    ['no encoding offered, kept-alive connection', {}, agent],
    ['no encoding offered, a new connection per request', {}, fresh],
  ]) {
    const project = () => ask(via, headers);
    const staticFile = () => request(via, port, 'GET', '/answer.json', undefined, headers);
    for (let i = 0; i < 20; i++) {
      await project();
      await staticFile();
    }
    const tProject = [], tStatic = [], ratios = [];
    let encodings;
    for (let i = 0; i < pairs; i++) {
      const [a, answer] = await timed(project);
      const [b, file] = await timed(staticFile);
      if (answer.text.length !== doc.length || file.text.length !== doc.length)
        throw new Error('the answer changed size during the run');
      encodings = `answer ${answer.encoding}, file ${file.encoding}`;
      tProject.push(a);
      tStatic.push(b);
      ratios.push(a / b);
    }
    console.log(`-- ${label} (${encodings})`);
    console.log(`${`${command.method} ${commandPath}`.padEnd(18)} median ${fmt(median(tProject))} ms`);
    console.log(`GET static file    median ${fmt(median(tStatic))} ms`);
    console.log(`ratio (per pair)   median ${fmt(median(ratios))}`);
  }
  agent.destroy();
  fresh.destroy();
} finally {
  if (server) await stopServer(server);
  rmSync(dir, { recursive: true, force: true });
}
