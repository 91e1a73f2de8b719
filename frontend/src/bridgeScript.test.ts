// The desktop shell's bridge script (shell/bridge.cpp, injected into the page
// before its own scripts), run here as the page runs it: its text is taken
// from that source, filled in as the shell fills it (how a reply opens from
// shell/bridge_reply.json, as the shell's build takes it), and the shell's
// message handler is stood in for by one that answers every call with the
// reply text the case gives.
import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, it, vi } from 'vitest';

const source = readFileSync(new URL('../../shell/bridge.cpp', import.meta.url), 'utf8');
const replyText = JSON.parse(readFileSync(new URL('../../shell/bridge_reply.json', import.meta.url), 'utf8')) as {
  value_opening: string;
  segment_mark: string;
  segment_separator: string;
};
const MARK = replyText.segment_mark;
const SEP = replyText.segment_separator;
const template = /R"JS\(([\s\S]*?)\)JS"/.exec(source)![1];
const script = template
  .replaceAll('@INVOKE_KEY@', '"key"')
  .replaceAll('@OS_NAME@', '"linux"')
  .replaceAll('@HANDLER@', '"tillora"')
  .replaceAll('@VALUE_OPENING@', JSON.stringify(replyText.value_opening))
  .replaceAll('@SEGMENT_MARK@', JSON.stringify(MARK))
  .replaceAll('@SEGMENT_SEPARATOR@', JSON.stringify(SEP));

// A long reply's first answer, and each later segment, as the shell words them.
const firstSegment = (ticket: number, count: number, text: string) => `${MARK}${ticket}${SEP}${count}${SEP}${text}`;
const laterSegment = (text: string) => `${MARK}${text}`;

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

// As the shell sends a long reply: its first answer and its first segment,
// then each segment the bridge asks for under the ticket and its index; a
// segment asked for twice, or under another ticket, is refused. The messages
// the bridge posted are kept.
function bridgeInSegments(reply: string, size: number, ticket = 7) {
  const posted: unknown[] = [];
  const segments: string[] = [];
  for (let at = 0; at < reply.length; at += size) segments.push(reply.slice(at, at + size));
  const given = new Set<number>([0]);
  const invoke = bridgeWith((message) => {
    const read = JSON.parse(message);
    posted.push(read);
    if (read.command !== undefined) return firstSegment(ticket, segments.length, segments[0]);
    if (read.segment !== ticket || given.has(read.at) || read.at >= segments.length)
      return JSON.stringify({ error: { code: 'error', detail: `no segment ${read.at}` }, ok: false });
    given.add(read.at);
    return laterSegment(segments[read.at]);
  });
  return { invoke, posted };
}

const okReply = (value: unknown) => `${replyText.value_opening}${JSON.stringify(value)}}`;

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

  it('reads a long list in batches, each its own task', async () => {
    const reply = okReply(longList(12000));
    expect(reply.length).toBeGreaterThan(2_000_000);
    const parse = vi.spyOn(JSON, 'parse');
    const read = bridgeAnswering(reply)('list_bills');
    // Within the task the answer came in, one batch only.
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

describe('the bridge script taking a long reply in segments', () => {
  it.each([
    ['a long list', okReply(longList(3000))],
    ['a long answer that is not a list', okReply({ bills: longList(3000) })],
    ['an answer of two segments', okReply('x'.repeat(1000))],
  ])('gives %s as the whole reply gives it, asking for every other segment under the ticket', async (_, reply) => {
    const { invoke, posted } = bridgeInSegments(reply, 700);
    await expect(invoke('list_bills', { a: 1 })).resolves.toEqual(JSON.parse(reply).value);
    expect(posted[0]).toEqual({ key: 'key', command: 'list_bills', args: { a: 1 } });
    const count = Math.ceil(reply.length / 700);
    expect(posted.slice(1)).toEqual(Array.from({ length: count - 1 }, (_, k) => ({ key: 'key', segment: 7, at: k + 1 })));
  });

  it('rejects a refusal that came in segments with its error', async () => {
    const reply = JSON.stringify({ error: { code: 'x', detail: 'y'.repeat(5000) }, ok: false });
    await expect(bridgeInSegments(reply, 1000).invoke('list_bills')).rejects.toEqual(JSON.parse(reply).error);
  });

  it('rejects the call with the refusal of a segment no longer held', async () => {
    const reply = okReply(longList(100));
    const cut = bridgeWith((message) => {
      const read = JSON.parse(message);
      if (read.command) return firstSegment(3, 4, reply.slice(0, 1000));
      return read.at !== 2
        ? laterSegment(reply.slice(read.at * 1000, (read.at + 1) * 1000))
        : JSON.stringify({ error: { code: 'error', detail: 'gone' }, ok: false });
    });
    await expect(cut('list_bills')).rejects.toEqual({ code: 'error', detail: 'gone' });
  });

  it('asks for the segments of many long replies made at once, each under its own ticket', async () => {
    // Twelve calls answered while the page is busy: every first segment comes
    // before any later one is given, and the later ones come last first.
    const replies = Array.from({ length: 12 }, (_, i) => okReply(longList(40 + i)));
    const size = 2000;
    const asked: { ticket: number; at: number; answer: (text: string) => void }[] = [];
    let calls = 0;
    const page = { webkit: { messageHandlers: { tillora: { postMessage: (message: string) => {
      const read = JSON.parse(message);
      if (read.command !== undefined) {
        const reply = replies[calls++];
        return Promise.resolve(firstSegment(calls, Math.ceil(reply.length / size), reply.slice(0, size)));
      }
      return new Promise<string>((answer) => asked.push({ ticket: read.segment, at: read.at, answer }));
    } } } } } as unknown as { __TILLORA__: { invoke: Invoke } };
    new Function('window', script)(page);
    const answers = replies.map(() => page.__TILLORA__.invoke('list_bills'));
    const later = replies.reduce((n, reply) => n + Math.ceil(reply.length / size) - 1, 0);
    await vi.waitFor(() => expect(asked.length).toBe(later));
    for (const { ticket, at, answer } of asked.reverse())
      answer(laterSegment(replies[ticket - 1].slice(at * size, (at + 1) * size)));
    expect(await Promise.all(answers)).toEqual(replies.map((reply) => JSON.parse(reply).value));
    expect(new Set(asked.map((a) => a.ticket)).size).toBe(12);
  });
});
