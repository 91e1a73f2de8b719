// The desktop shell's bridge script (shell/bridge.cpp, injected into the page
// before its own scripts), run here as the page runs it: its text is taken
// from that source, and the shell's message handler is stood in for by one
// that answers every call with the reply text the case gives.
import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, it, vi } from 'vitest';

const source = readFileSync(new URL('../../shell/bridge.cpp', import.meta.url), 'utf8');
const template = /R"JS\(([\s\S]*?)\)JS"/.exec(source)![1];
const script = template
  .replaceAll('@INVOKE_KEY@', '"key"')
  .replaceAll('@OS_NAME@', '"linux"')
  .replaceAll('@HANDLER@', '"tillora"');

type Invoke = (command: string, args?: unknown) => Promise<unknown>;

// The bridge's `invoke`, every message answered by `answer`.
function bridgeWith(answer: (message: string) => string): Invoke {
  const postMessage = (message: string) => Promise.resolve(answer(message));
  const page = { webkit: { messageHandlers: { tillora: { postMessage } } } } as unknown as {
    __TILLORA__: { invoke: Invoke };
  };
  new Function('window', script)(page);
  return page.__TILLORA__.invoke;
}

// The bridge's `invoke`, every call answered with `reply`.
const bridgeAnswering = (reply: string) => bridgeWith(() => reply);

// As the shell sends a long reply: "+<ticket>:<pieces>:" and its first
// piece, then each piece the bridge asks for under the ticket and its index,
// "+" before it; a piece asked for twice, or under another ticket, is refused.
// The messages the bridge posted are kept.
function bridgeInPieces(reply: string, size: number, ticket = 7) {
  const posted: unknown[] = [];
  const pieces: string[] = [];
  for (let at = 0; at < reply.length; at += size) pieces.push(reply.slice(at, at + size));
  const given = new Set<number>([0]);
  const invoke = bridgeWith((message) => {
    const read = JSON.parse(message);
    posted.push(read);
    if (read.command !== undefined) return `+${ticket}:${pieces.length}:${pieces[0]}`;
    if (read.piece !== ticket || given.has(read.at) || read.at >= pieces.length)
      return JSON.stringify({ error: { code: 'error', detail: `no piece ${read.at}` }, ok: false });
    given.add(read.at);
    return `+${pieces[read.at]}`;
  });
  return { invoke, posted };
}

const okReply = (value: unknown) => `{"ok":true,"value":${JSON.stringify(value)}}`;

// A list of some megabytes whose texts hold every character the reading
// must step over: commas, brackets and braces, quotes and backslashes
// escaped, text beyond the first plane.
function longList(n: number) {
  return Array.from({ length: n }, (_, i) => ({
    id: i,
    label: `Bill ${i}, "quoted" [x] {y} \\ back\\slash, é 😀`,
    notes: i % 7 === 0 ? null : `${'\\'.repeat(i % 4)}"],{`,
    nested: { amounts: [i / 100, -i, 1e21], flags: [true, false, null], deep: [[{ a: [',', ']'] }]] },
  }));
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('the bridge script reading a long list', () => {
  it.each([
    ['a long list', longList(12000)],
    ['a long list of one-character texts', Array.from({ length: 300000 }, (_, i) => (i % 2 ? ',' : ']'))],
    ['a short list', longList(3)],
    ['an empty list', []],
  ])('gives %s exactly as one parse of the whole text does', async (_, value) => {
    const reply = okReply(value);
    await expect(bridgeAnswering(reply)('list_bills')).resolves.toEqual(JSON.parse(reply).value);
  });

  it('reads a long list in pieces, each its own task', async () => {
    const reply = okReply(longList(12000));
    expect(reply.length).toBeGreaterThan(2_000_000);
    const parse = vi.spyOn(JSON, 'parse');
    const read = bridgeAnswering(reply)('list_bills');
    // Within the task the answer came in, one piece only.
    for (let i = 0; i < 20; i++) await Promise.resolve();
    expect(parse.mock.calls.length).toBe(1);
    expect(((await read) as unknown[]).length).toBe(12000);
    const texts = parse.mock.calls.map(([text]) => String(text).length);
    expect(texts.length).toBeGreaterThan(20);
    expect(Math.max(...texts)).toBeLessThan(reply.length / 10);
  });

  it.each([
    ['a long answer that is not a list', okReply({ bills: longList(3000) })],
    ['a long refusal', JSON.stringify({ error: { code: 'x', detail: 'y'.repeat(300000) }, ok: false })],
  ])('reads %s whole, as before', async (_, reply) => {
    const parsed = JSON.parse(reply);
    const answer = bridgeAnswering(reply)('list_bills');
    if (parsed.ok) await expect(answer).resolves.toEqual(parsed.value);
    else await expect(answer).rejects.toEqual(parsed.error);
  });

  it('rejects a long list that is not JSON, with no part of it', async () => {
    const good = okReply(longList(3000));
    const broken = good.replace('{"id":1500,', '{"id" 1500,');
    expect(broken).not.toBe(good);
    await expect(bridgeAnswering(broken)('list_bills')).rejects.toThrow(SyntaxError);
  });
});

describe('the bridge script taking a long reply in pieces', () => {
  it.each([
    ['a long list', okReply(longList(3000))],
    ['a long answer that is not a list', okReply({ bills: longList(3000) })],
    ['an answer of two pieces', okReply('x'.repeat(1000))],
  ])('gives %s as the whole reply gives it, asking for every other piece under the ticket', async (_, reply) => {
    const { invoke, posted } = bridgeInPieces(reply, 700);
    await expect(invoke('list_bills', { a: 1 })).resolves.toEqual(JSON.parse(reply).value);
    expect(posted[0]).toEqual({ key: 'key', command: 'list_bills', args: { a: 1 } });
    const count = Math.ceil(reply.length / 700);
    expect(posted.slice(1)).toEqual(Array.from({ length: count - 1 }, (_, k) => ({ key: 'key', piece: 7, at: k + 1 })));
  });

  it('rejects a refusal that came in pieces with its error', async () => {
    const reply = JSON.stringify({ error: { code: 'x', detail: 'y'.repeat(5000) }, ok: false });
    await expect(bridgeInPieces(reply, 1000).invoke('list_bills')).rejects.toEqual(JSON.parse(reply).error);
  });

  it('rejects the call with the refusal of a piece no longer held', async () => {
    const reply = okReply(longList(100));
    const cut = bridgeWith((message) => {
      const read = JSON.parse(message);
      if (read.command) return `+3:4:${reply.slice(0, 1000)}`;
      return read.at !== 2 ? `+${reply.slice(read.at * 1000, (read.at + 1) * 1000)}` : JSON.stringify({ error: { code: 'error', detail: 'gone' }, ok: false });
    });
    await expect(cut('list_bills')).rejects.toEqual({ code: 'error', detail: 'gone' });
  });
});
