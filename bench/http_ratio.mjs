// `project` over HTTP against its floor: the same tillora-server sending a
// static file of the same size (the projection's own text, saved once).
//
//   node bench/http_ratio.mjs [BUILD_DIR] [PAIRS]
//
// Seeds the realistic household (bench/seed_realistic_db) into a temporary
// file, starts tillora-server on it with a port of the system's choosing, then
// sends the two requests in turn on one kept-alive connection, PAIRS times
// (default 300) after a warm-up, and prints the medians and the median of the
// per-pair ratios. It measures and never judges.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const build = resolve(process.argv[2] ?? process.env.TILLORA_BUILD_DIR ?? 'build');
const pairs = Number(process.argv[3] ?? 300);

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

function request(agent, port, method, path, body) {
  return new Promise((ok, fail) => {
    const req = http.request(
      { host: '127.0.0.1', port, method, path, agent, headers: { 'Content-Type': 'application/json' } },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          const text = Buffer.concat(chunks);
          if (res.statusCode !== 200) fail(new Error(`${method} ${path}: ${res.statusCode} ${text}`));
          else ok(text);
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
  execFileSync(join(build, 'bench/seed_realistic_db'), [db], { stdio: 'inherit' });
  const started = startServer(db, staticDir);
  server = started.server;
  const port = await started.port;
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });

  const project = () => request(agent, port, 'POST', '/projection', '{}');
  const staticFile = () => request(agent, port, 'GET', '/projection.json');
  const doc = await project();
  writeFileSync(join(staticDir, 'projection.json'), doc);

  for (let i = 0; i < 20; i++) {
    await project();
    await staticFile();
  }
  const tProject = [], tStatic = [], ratios = [];
  for (let i = 0; i < pairs; i++) {
    const [a, body] = await timed(project);
    const [b] = await timed(staticFile);
    if (body.length !== doc.length) throw new Error('the projection changed size during the run');
    tProject.push(a);
    tStatic.push(b);
    ratios.push(a / b);
  }
  const fmt = (x) => x.toFixed(3);
  console.log(`document: ${doc.length} bytes; ${pairs} pairs on one kept-alive connection`);
  console.log(`POST /projection   median ${fmt(median(tProject))} ms`);
  console.log(`GET static file    median ${fmt(median(tStatic))} ms`);
  console.log(`ratio (per pair)   median ${fmt(median(ratios))}`);
  agent.destroy();
} finally {
  if (server) await stopServer(server);
  rmSync(dir, { recursive: true, force: true });
}
