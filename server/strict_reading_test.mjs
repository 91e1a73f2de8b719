// Where each request ends, as tillora-server reads it, against a strict
// reader of HTTP/1.1 (Node's own server, whose parser refuses every
// leniency by default). Each case is a request's head and body from a table
// of line ends, field names, values, framings and chunks, with a request
// inside its body and another after it, each a DELETE of an account of its
// own. tillora-server must run neither unless the strict reader runs it; the
// few cases it refuses where the strict reader accepts are listed below,
// each with its reason, and checked to be refused.
//
// Usage: node strict_reading_test.mjs PATH/TO/tillora-server
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const serverBin = process.argv[2];
if (!serverBin) {
  console.error('usage: node strict_reading_test.mjs PATH/TO/tillora-server');
  process.exit(2);
}

// ---- the cases -------------------------------------------------------------

// Each case: its bytes (one char a byte), the ids of the request inside its
// body (a) and after it (b), and, for a case refused here on purpose though
// the strict reader takes it, why.
function buildCases(port) {
  const host = `Host: 127.0.0.1:${port}\r\n`;
  const json = 'Content-Type: application/json\r\n';
  const cases = [];
  let nextId = 900000;
  const add = (name, make, stricter) => {
    const a = nextId++;
    const b = nextId++;
    const smuggled = (id) => `DELETE /accounts/${id} HTTP/1.1\r\n${host}${json}\r\n`;
    const inner = smuggled(a);
    cases.push({ name, bytes: make(inner, a) + smuggled(b), a, b, stricter });
  };
  const chunkOf = (data) => `${data.length.toString(16)}\r\n${data}\r\n`;
  const post = 'POST /nothing HTTP/1.1\r\n' + host + json;

  // Framings of the request inside the body, each given the extra field lines
  // to place before or after its own line.
  const framings = {
    length: (inner, before, after) => `${post}${before}Content-Length: ${inner.length}\r\n${after}\r\n${inner}`,
    chunked: (inner, before, after) =>
      `${post}${before}Transfer-Encoding: chunked\r\n${after}\r\n${chunkOf(inner)}0\r\n\r\n`,
    none: (inner, before, after) => `${post}${before}${after}\r\n`,
  };

  // A. Field lines: line ends, names, values, folds.
  const fieldLines = [
    ['plain', 'X-A: 1\r\n'],
    ['empty value', 'X-A:\r\n'],
    ['blanks around the value', 'X-A: \t 1 \t\r\n'],
    ['a byte past ASCII in the value', 'X-A: caf\xe9\r\n'],
    ['every token byte in the name', "!#$%&'*+-.^_`|~09azAZ: 1\r\n"],
    ['a bare LF', 'X-A: 1\n'],
    ['a bare CR inside', 'X-A: 1\rX-B: 2\r\n'],
    ['CR CR LF', 'X-A: 1\r\r\n'],
    ['folded with a space', 'X-A: 1\r\n 2\r\n'],
    ['folded with a tab', 'X-A: 1\r\n\t2\r\n'],
    ['NUL in the name', 'X\0A: 1\r\n'],
    ['a control byte in the name', 'X\x01A: 1\r\n'],
    ['DEL in the name', 'X\x7fA: 1\r\n'],
    ['a space in the name', 'X A: 1\r\n'],
    ['a space before the colon', 'X-A : 1\r\n'],
    ['a tab before the colon', 'X-A\t: 1\r\n'],
    ['a byte past ASCII in the name', 'X-\xe9: 1\r\n'],
    ['UTF-8 in the name', 'X-\xc3\xa9: 1\r\n'],
    ['a brace in the name', 'X{A}: 1\r\n'],
    ['a slash in the name', 'X/A: 1\r\n'],
    ['an at sign in the name', 'X@A: 1\r\n'],
    ['a quote in the name', 'X"A: 1\r\n'],
    ['no name', ': 1\r\n'],
    ['no colon', 'X-A 1\r\n'],
    ['a line starting with a blank', ' X-A: 1\r\n'],
    ['NUL in the value', 'X-A: 1\0 2\r\n'],
    ['a control byte in the value', 'X-A: 1\x01\r\n'],
    ['a vertical tab in the value', 'X-A: 1\x0b\r\n'],
    ['a form feed in the value', 'X-A: 1\x0c\r\n'],
    ['ESC in the value', 'X-A: \x1b[1m\r\n'],
    ['DEL in the value', 'X-A: 1\x7f\r\n'],
  ];
  for (const [what, line] of fieldLines) {
    for (const [framing, make] of Object.entries(framings)) {
      add(`${what}, before a ${framing} framing`, (inner) => make(inner, line, ''));
      if (framing !== 'none') add(`${what}, after a ${framing} framing`, (inner) => make(inner, '', line));
    }
  }

  // B. Content-Length, as a value, a name and a line.
  const lengths = [
    ['digits', (n) => `${n}`],
    ['leading zeros', (n) => `000${n}`],
    ['blanks around', (n) => ` \t${n} \t`],
    ['blanks around, spaces after', (n) => ` \t${n}  `],
    ['a plus sign', (n) => `+${n}`],
    ['a minus sign', (n) => `-${n}`],
    ['hex', (n) => `0x${n.toString(16)}`],
    ['a decimal point', (n) => `${n}.0`],
    ['letters after', (n) => `${n}abc`],
    ['letters only', () => 'abc'],
    ['empty', () => ''],
    ['a list of two', (n) => `${n}, ${n}`],
    ['a list without a blank', (n) => `${n},${n}`],
    ['two numbers', (n) => `${n} ${n}`],
    ['escaped digits', (n) => [...`${n}`].map((d) => `%3${d}`).join('')],
    ['a vertical tab after', (n) => `${n}\x0b`],
    ['an exponent', (n) => `${n}e0`],
    ['one too many', (n) => `${n + 1}`],
    ['one too few', (n) => `${n - 1}`, 'an empty line before a request line is CR LF, never a bare LF'],
    ['zero', () => '0'],
    ['a number that wraps', () => '18446744073709551617'],
  ];
  for (const [what, value, stricter] of lengths)
    add(`Content-Length: ${what}`, (inner) => `${post}Content-Length: ${value(inner.length)}\r\n\r\n${inner}`, stricter);
  const lengthLines = [
    ['twice, the same', (n) => `Content-Length: ${n}\r\nContent-Length: ${n}\r\n`],
    ['twice, differing', (n) => `Content-Length: ${n}\r\nContent-Length: 0\r\n`],
    ['twice, zero first', (n) => `Content-Length: 0\r\nContent-Length: ${n}\r\n`],
    ['named in lower case', (n) => `content-length: ${n}\r\n`],
    ['named in upper case', (n) => `CONTENT-LENGTH: ${n}\r\n`],
    ['with a blank before the colon', (n) => `Content-Length : ${n}\r\n`],
    ['with no blank after the colon', (n) => `Content-Length:${n}\r\n`],
    ['ending in a bare LF', (n) => `Content-Length: ${n}\n`],
    ['ending in a bare CR', (n) => `Content-Length: ${n}\r`],
    ['folded', (n) => `Content-Length:\r\n ${n}\r\n`],
    ['beside a chunked coding', (n) => `Content-Length: ${n}\r\nTransfer-Encoding: chunked\r\n`],
    ['after a chunked coding', (n) => `Transfer-Encoding: chunked\r\nContent-Length: ${n}\r\n`],
  ];
  for (const [what, line] of lengthLines)
    add(`Content-Length ${what}`, (inner) => `${post}${line(inner.length)}\r\n${inner}`);

  // C. Transfer-Encoding, with a chunked body.
  const codings = [
    ['chunked', 'Transfer-Encoding: chunked\r\n'],
    ['Chunked', 'Transfer-Encoding: Chunked\r\n'],
    ['CHUNKED', 'transfer-encoding: CHUNKED\r\n'],
    ['blanks around', 'Transfer-Encoding: \t chunked \t\r\n'],
    ['blanks around, spaces after', 'Transfer-Encoding: \t chunked  \r\n'],
    ['a trailing comma', 'Transfer-Encoding: chunked,\r\n'],
    ['a list of two chunked', 'Transfer-Encoding: chunked, chunked\r\n'],
    ['gzip then chunked', 'Transfer-Encoding: gzip, chunked\r\n', 'transfer codings other than chunked are not served (501)'],
    ['chunked then gzip', 'Transfer-Encoding: chunked, gzip\r\n'],
    ['identity', 'Transfer-Encoding: identity\r\n'],
    ['gzip', 'Transfer-Encoding: gzip\r\n'],
    ['empty', 'Transfer-Encoding:\r\n'],
    ['a parameter', 'Transfer-Encoding: chunked;q=1\r\n'],
    ['quoted', 'Transfer-Encoding: "chunked"\r\n'],
    ['a longer name', 'Transfer-Encoding: xchunked\r\n'],
    ['a shorter name', 'Transfer-Encoding: chunk\r\n'],
    ['a vertical tab after', 'Transfer-Encoding: chunked\x0b\r\n'],
    ['twice', 'Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n'],
    ['gzip, then chunked on a second line', 'Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n', 'transfer codings other than chunked are not served (501)'],
    ['chunked, then gzip on a second line', 'Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n'],
    ['a blank before the colon', 'Transfer-Encoding : chunked\r\n'],
    ['ending in a bare LF', 'Transfer-Encoding: chunked\n'],
    ['folded', 'Transfer-Encoding:\r\n chunked\r\n'],
    ['a line longer than any prefix kept', `Transfer-Encoding: chunked${' '.repeat(150)}, gzip\r\n`],
    ['blanks longer than any prefix kept', `Transfer-Encoding: ${' '.repeat(150)}chunked\r\n`],
  ];
  for (const [what, line, stricter] of codings)
    add(`Transfer-Encoding: ${what}`, (inner) => `${post}${line}\r\n${chunkOf(inner)}0\r\n\r\n`, stricter);

  // D. Chunks: size lines, data ends, last chunks and trailers.
  const te = `${post}Transfer-Encoding: chunked\r\n\r\n`;
  const sizes = [
    ['in lower case hex', (n) => n.toString(16)],
    ['in upper case hex', (n) => n.toString(16).toUpperCase()],
    ['with leading zeros', (n) => `000${n.toString(16)}`],
    ['with a blank before', (n) => ` ${n.toString(16)}`],
    ['with a blank after', (n) => `${n.toString(16)} `],
    ['with a tab after', (n) => `${n.toString(16)}\t`],
    ['with an extension', (n) => `${n.toString(16)};a`],
    ['with an extension and value', (n) => `${n.toString(16)};a=b`],
    ['with a quoted extension value', (n) => `${n.toString(16)};a="b c"`],
    ['with two extensions', (n) => `${n.toString(16)};a=b;c`],
    ['with a blank before an extension', (n) => `${n.toString(16)} ;a=b`],
    ['with a blank inside an extension', (n) => `${n.toString(16)};a = b`],
    ['with an empty extension', (n) => `${n.toString(16)};`],
    ['with an extension of no name', (n) => `${n.toString(16)};=b`, 'a chunk extension has a name'],
    ['with an unclosed quote', (n) => `${n.toString(16)};a="b`],
    ['with 0x', (n) => `0x${n.toString(16)}`],
    ['with a plus sign', (n) => `+${n.toString(16)}`],
    ['empty', () => ''],
    ['not hex', () => 'zz'],
    ['one too few', (n) => (n - 1).toString(16)],
    ['one too many', (n) => (n + 1).toString(16)],
    ['that wraps', (n) => `1${'0'.repeat(15)}${n.toString(16).padStart(2, '0')}`],
  ];
  for (const [what, size, stricter] of sizes)
    add(`chunk size ${what}`, (inner) => `${te}${size(inner.length)}\r\n${inner}\r\n0\r\n\r\n`, stricter);
  const sizeEnds = [['a bare LF', '\n'], ['a bare CR', '\r'], ['CR CR LF', '\r\r\n']];
  for (const [what, end] of sizeEnds)
    add(`chunk size line ending in ${what}`, (inner) => `${te}${inner.length.toString(16)}${end}${inner}\r\n0\r\n\r\n`);
  const dataEnds = [
    ['CR LF', '\r\n'],
    ['a bare LF', '\n'],
    ['a bare CR', '\r'],
    ['junk, then CR LF', 'junk\r\n'],
    ['nothing', ''],
    ['a blank, then CR LF', ' \r\n'],
    ['two other bytes in place of CR LF', 'XY'],
    ['LF CR', '\n\r'],
  ];
  for (const [what, end] of dataEnds)
    add(`chunk data followed by ${what}`, (inner) => `${te}${chunkOf('{}').slice(0, -2)}${end}${chunkOf(inner)}0\r\n\r\n`);
  for (const [what, end] of dataEnds)
    add(`the last chunk's data followed by ${what}`, (inner) => `${te}${inner.length.toString(16)}\r\n${inner}${end}0\r\n\r\n`);
  const lastChunks = [
    ['0', '0\r\n\r\n'],
    ['000', '000\r\n\r\n'],
    ['with an extension', '0;a=b\r\n\r\n'],
    ['with no trailer end', '0\r\n'],
    ['ending in a bare LF', '0\n\r\n'],
    ['with a bare LF for its end', '0\r\n\n'],
    ['with a trailer', '0\r\nX-T: 1\r\n\r\n'],
    ['with a trailer line ending in a bare LF', '0\r\nX-T: 1\n\r\n'],
    ['with a trailer line of no colon', '0\r\nX-T 1\r\n\r\n'],
    ['with a folded trailer', '0\r\nX-T: 1\r\n 2\r\n\r\n'],
    ['with a trailer name holding NUL', '0\r\nX\0T: 1\r\n\r\n'],
    ['with a trailer value holding a control byte', '0\r\nX-T: \x01\r\n\r\n'],
    ['with Content-Length in its trailer', '0\r\nContent-Length: 5\r\n\r\n'],
    ['with Transfer-Encoding in its trailer', '0\r\ntransfer-encoding: chunked\r\n\r\n'],
    ['with a blank after', '0 \r\n\r\n'],
    ['with a blank before', ' 0\r\n\r\n'],
    ['ending in CR CR LF', '0\r\r\n\r\n'],
    ['short: a lone CR', '0\r\n\r'],
  ];
  for (const [what, last] of lastChunks)
    add(`last chunk ${what}`, (inner) => `${te}${chunkOf('{}')}${last}${inner}`);

  // E. Whether the connection stays: nothing after a request that ends it runs.
  const connections = [
    ['HTTP/1.1', 'HTTP/1.1', ''],
    ['HTTP/1.1, close', 'HTTP/1.1', 'Connection: close\r\n'],
    ['HTTP/1.1, CLOSE', 'HTTP/1.1', 'Connection: CLOSE\r\n'],
    ['HTTP/1.1, keep-alive, close', 'HTTP/1.1', 'Connection: keep-alive, close\r\n'],
    ['HTTP/1.1, close, keep-alive', 'HTTP/1.1', 'Connection: close, keep-alive\r\n'],
    ['HTTP/1.1, close on a second line', 'HTTP/1.1', 'Connection: keep-alive\r\nConnection: close\r\n'],
    ['HTTP/1.1, closed', 'HTTP/1.1', 'Connection: closed\r\n'],
    ['HTTP/1.1, keep-alive', 'HTTP/1.1', 'Connection: keep-alive\r\n'],
    ['HTTP/1.0', 'HTTP/1.0', ''],
    ['HTTP/1.0, keep-alive', 'HTTP/1.0', 'Connection: keep-alive\r\n'],
    ['HTTP/1.0, Keep-Alive', 'HTTP/1.0', 'Connection: Keep-Alive\r\n'],
    ['HTTP/1.0, close', 'HTTP/1.0', 'Connection: close\r\n'],
  ];
  for (const [what, version, line] of connections) {
    const start = `POST /nothing ${version}\r\n${host}${json}${line}`;
    add(`${what}, with a length`, (inner) => `${start}Content-Length: ${inner.length}\r\n\r\n${inner}`);
    add(`${what}, with no body`, () => `${start}\r\n`);
  }

  // F. Request lines.
  const requestLines = [
    ['GET', 'GET /nothing HTTP/1.1\r\n'],
    ['two spaces before the target', 'GET  /nothing HTTP/1.1\r\n', 'the request line is one space apart'],
    ['two spaces before the version', 'GET /nothing  HTTP/1.1\r\n', 'the request line is one space apart'],
    ['a blank after the version', 'GET /nothing HTTP/1.1 \r\n'],
    ['tabs for spaces', 'GET\t/nothing\tHTTP/1.1\r\n'],
    ['a lower case method', 'get /nothing HTTP/1.1\r\n'],
    ['a method holding a bracket', 'GE(T /nothing HTTP/1.1\r\n'],
    ['HTTP/1.2', 'GET /nothing HTTP/1.2\r\n'],
    ['HTTP/2.0', 'GET /nothing HTTP/2.0\r\n'],
    ['HTTP/1.10', 'GET /nothing HTTP/1.10\r\n'],
    ['http/1.1', 'GET /nothing http/1.1\r\n'],
    ['no version', 'GET /nothing\r\n'],
    ['DEL in the target', 'GET /no\x7fthing HTTP/1.1\r\n'],
    ['a byte past ASCII in the target', 'GET /no\xe9thing HTTP/1.1\r\n'],
    ['NUL in the target', 'GET /no\0thing HTTP/1.1\r\n'],
    ['a fragment in the target', 'GET /nothing#x HTTP/1.1\r\n'],
    ['an absolute target', `GET http://127.0.0.1:${port}/nothing HTTP/1.1\r\n`,
      'only a path is served: the HTTP library would read any other target as one'],
    ['a target without its slash', 'GET nothing HTTP/1.1\r\n'],
    ['an empty line before it', '\r\nGET /nothing HTTP/1.1\r\n'],
    ['a bare LF before it', '\nGET /nothing HTTP/1.1\r\n', 'an empty line before a request line is CR LF, never a bare LF'],
    ['ending in a bare LF', 'GET /nothing HTTP/1.1\n'],
  ];
  for (const [what, line, stricter] of requestLines)
    add(`request line: ${what}`, () => `${line}${host}\r\n`, stricter);

  // G. Expectations.
  const expectations = [
    ['100-continue with a body', (inner) => `${post}Expect: 100-continue\r\nContent-Length: ${inner.length}\r\n\r\n${inner}`],
    ['100-Continue with a body', (inner) => `${post}Expect: 100-Continue\r\nContent-Length: ${inner.length}\r\n\r\n${inner}`],
    ['100-continue with no body', () => `${post}Expect: 100-continue\r\n\r\n`],
    ['100-continue with a chunked body', (inner) => `${post}Expect: 100-continue\r\nTransfer-Encoding: chunked\r\n\r\n${chunkOf(inner)}0\r\n\r\n`],
    ['something else', (inner) => `${post}Expect: fries\r\nContent-Length: ${inner.length}\r\n\r\n${inner}`, 'refused before its body is read, the request ends its connection'],
  ];
  for (const [what, make, stricter] of expectations) add(`Expect: ${what}`, make, stricter);

  // H. Hosts.
  add('Host twice', () => `GET /nothing HTTP/1.1\r\n${host}${host}\r\n`, 'a request names one Host');
  return cases;
}

// ---- the two readers -------------------------------------------------------

// Sends each case's bytes, ends the sending side and reads until the server
// closes; at most `width` at once.
async function sendAll(port, cases, width, onAnswer) {
  let next = 0;
  const one = (c) =>
    new Promise((resolve) => {
      let localPort;
      const socket = net.connect(port, '127.0.0.1', () => {
        localPort = socket.localPort;
        socket.end(Buffer.from(c.bytes, 'latin1'));
      });
      const got = [];
      const done = () => {
        onAnswer(c, Buffer.concat(got).toString('latin1'), localPort);
        resolve();
      };
      socket.on('data', (d) => got.push(d));
      socket.on('close', done);
      socket.on('error', (e) => { c.error = String(e); });
      socket.setTimeout(20000, () => socket.destroy());
    });
  await Promise.all(
    Array.from({ length: width }, async () => {
      while (next < cases.length) await one(cases[next++]);
    }),
  );
}

// The strict reader: Node's server, recording each request it runs on each
// connection and whether the connection was to stay open after it.
async function strictRuns(cases) {
  const byPeer = new Map();
  const server = http.createServer((req, res) => {
    const key = req.socket.remotePort;
    const list = byPeer.get(key) ?? [];
    list.push({ url: `${req.method} ${req.url}`, keep: res.shouldKeepAlive });
    byPeer.set(key, list);
    req.resume();
    req.on('end', () => res.end());
  });
  server.on('clientError', (_err, socket) => socket.destroy());
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const runs = new Map();
  const localPorts = new Map();
  await sendAll(server.address().port, cases, 16, (c, _answer, localPort) => localPorts.set(c, localPort));
  for (const c of cases) {
    const ran = new Set();
    for (const r of byPeer.get(localPorts.get(c)) ?? []) {
      ran.add(r.url);
      // Nothing after a request that ends its connection runs.
      if (!r.keep) break;
    }
    runs.set(c, { a: ran.has(`DELETE /accounts/${c.a}`), b: ran.has(`DELETE /accounts/${c.b}`) });
  }
  server.close();
  return runs;
}

// tillora-server: a DELETE of an account that is not there that ran is
// answered with its id in the words.
async function serverRuns(port, cases) {
  const runs = new Map();
  await sendAll(port, cases, 16, (c, answer) => {
    c.answer = answer;
    runs.set(c, { a: answer.includes(`account ${c.a} not found`), b: answer.includes(`account ${c.b} not found`) });
  });
  return runs;
}

async function startServer(dir) {
  const child = spawn(serverBin, ['--db', path.join(dir, 'data.sqlite'), '--port', '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const lines = readline.createInterface({ input: child.stdout });
  const port = await new Promise((resolve, reject) => {
    child.on('exit', (code) => reject(new Error(`tillora-server exited with ${code}`)));
    lines.on('line', (line) => {
      const m = /^listening on 127\.0\.0\.1:(\d+)$/.exec(line);
      if (m) resolve(Number(m[1]));
    });
  });
  return { child, port };
}

// ---- the comparison --------------------------------------------------------

const dir = mkdtempSync(path.join(os.tmpdir(), 'tillora-strict-'));
let failed = false;
const { child, port } = await startServer(dir);
try {
  const cases = buildCases(port);
  const strict = await strictRuns(cases);
  const ours = await serverRuns(port, cases);
  let both = 0;
  let neither = 0;
  for (const c of cases) {
    const s = strict.get(c);
    const o = ours.get(c);
    const say = (text) => {
      failed = true;
      console.error(`${c.name}: ${text}\n  ${JSON.stringify(c.bytes)}`);
      console.error(`  answered here: ${JSON.stringify(c.answer.slice(0, 400))}${c.error ? ` (${c.error})` : ''}`);
    };
    for (const id of ['a', 'b']) {
      const where = id === 'a' ? 'inside the body' : 'after the request';
      if (o[id] && !s[id]) say(`the request ${where} ran here, and not in the strict reader`);
      if (!o[id] && s[id] && !c.stricter) say(`the request ${where} ran in the strict reader, and not here`);
    }
    if (c.stricter && !(s.b && !o.b)) say(`listed as refused here only (${c.stricter}), but it is not`);
    if (o.a || o.b) both++;
    else neither++;
  }
  console.log(
    `${cases.length} cases: ${both} run a request after the first in both readers, ${neither} in neither; ` +
      `${cases.filter((c) => c.stricter).length} refused here only, as listed`,
  );
  if (cases.length < 300) {
    failed = true;
    console.error(`only ${cases.length} cases`);
  }
} finally {
  child.kill('SIGTERM');
  rmSync(dir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
