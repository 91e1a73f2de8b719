// @vitest-environment jsdom
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Api } from '../api';
import { keptSlot, useKeptRead, type KeptSlot } from './keptRead';

// Answers handed out one by one: each read waits for its own.
function reads() {
  const waiting: Array<(answer: string[]) => void> = [];
  const read = vi.fn(() => new Promise<string[] | undefined>((resolve) => waiting.push(resolve)));
  return { read, answer: (k: number, value: string[]) => act(async () => waiting[k](value)) };
}

const shape = (answer: string[]) => ({ names: answer });
const EMPTY = { names: [] as string[] };

function show(slot: KeptSlot<string[]>, read: () => Promise<string[] | undefined>, key = 'k') {
  return renderHook(() => useKeptRead(slot, key, read, shape, EMPTY, []));
}

// A write through the page's own client, answered (the back end's answer is
// not what counts: that it was sent and has settled is).
let release: Array<() => void> = [];
function write() {
  return Api.deleteMilestone(3).catch(() => undefined);
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2027, 2, 15, 12));
  release = [];
  vi.stubGlobal('fetch', vi.fn(() => new Promise<Response>((resolve) => release.push(() => resolve(new Response('{}', { status: 200 }))))));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('useKeptRead', () => {
  it('a showing draws what the last one read while nothing was written, and reads again all the same', async () => {
    const slot = keptSlot<string[]>();
    const { read, answer } = reads();
    const first = show(slot, read);
    expect(first.result.current).toBe(EMPTY);
    await answer(0, ['Rent']);
    expect(first.result.current).toEqual({ names: ['Rent'] });
    first.unmount();

    const second = show(slot, read);
    expect(second.result.current).toEqual({ names: ['Rent'] });
    expect(read).toHaveBeenCalledTimes(2);
    // Another window wrote meanwhile: the showing's own read replaces it.
    const drawn = second.result.current;
    await answer(1, ['Rent', 'Water']);
    expect(second.result.current).toEqual({ names: ['Rent', 'Water'] });
    expect(second.result.current).not.toBe(drawn);
    second.unmount();

    // An answer equal to what is drawn is not drawn again.
    const third = show(slot, read);
    const kept = third.result.current;
    await answer(2, ['Rent', 'Water']);
    expect(third.result.current).toBe(kept);
  });

  it('is read again once the page\'s writes settle, and the next showing draws that answer', async () => {
    const slot = keptSlot<string[]>();
    const { read, answer } = reads();
    const first = show(slot, read);
    await answer(0, ['unticked']);
    // While it is shown, the view reads again on its own when what it draws
    // from changes: nothing is read in the background.
    const whileShown = write();
    release[0]();
    await act(() => whileShown);
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
    expect(read).toHaveBeenCalledTimes(1);
    first.unmount();

    const writing = write();
    expect(read).toHaveBeenCalledTimes(1);
    release[1]();
    await act(() => writing);
    await waitFor(() => expect(read).toHaveBeenCalledTimes(2));
    // Until that read answers, what was read before the write is not drawn.
    const meanwhile = show(slot, read);
    expect(meanwhile.result.current).toBe(EMPTY);
    meanwhile.unmount();

    await answer(1, ['ticked']);
    const after = show(slot, read);
    expect(after.result.current).toEqual({ names: ['ticked'] });
  });

  it('an answer to a read sent before a write never replaces the one read after it', async () => {
    const slot = keptSlot<string[]>();
    const { read, answer } = reads();
    // Left before its read answered.
    show(slot, read).unmount();
    const writing = write();
    release[0]();
    await act(() => writing);
    await waitFor(() => expect(read).toHaveBeenCalledTimes(2));
    await answer(1, ['after']);
    await answer(0, ['before']);
    expect(show(slot, read).result.current).toEqual({ names: ['after'] });
  });

  it.each([
    ['an answer read while a write was under way', 'during'],
    ['a new month', 'month'],
    ['another key', 'key'],
  ])('%s is not drawn by the next showing', async (_, what) => {
    const slot = keptSlot<string[]>();
    const { read, answer } = reads();
    const first = show(slot, read);
    let writing: Promise<unknown> | undefined;
    if (what === 'during') writing = write();
    await answer(0, ['Rent']);
    // Drawn by the showing that read it, whatever was under way.
    expect(first.result.current).toEqual({ names: ['Rent'] });
    first.unmount();
    if (writing) {
      release[0]();
      await act(() => writing);
      // The read made again after the write stays unanswered here.
      await waitFor(() => expect(read).toHaveBeenCalledTimes(2));
    }
    if (what === 'month') vi.setSystemTime(new Date(2027, 3, 1, 12));

    const next = show(slot, read, what === 'key' ? 'other' : 'k');
    expect(next.result.current).toBe(EMPTY);
  });
});
