// A small read a view makes each time it is shown, kept between its showings.
// A showing draws at once what the last read answered when the page has
// written nothing since and the month is the same, so a view shown again
// draws its figures in its first frame instead of first drawing them empty.
// Once a view has been shown, its reads are made again in the background each
// time the page's writes settle while it is not shown, so what is kept stays
// the file's while the person works elsewhere (a payment ticked in Cash Flow is on the Dashboard's
// tile as it opens). A showing reads again all the same, since another window
// on the same file may have written, and its answer replaces what was drawn
// only when it differs.
import { useEffect, useState } from 'react';
import { onWritesSettled, settledWrites } from '../api';
import { currentMonthKey } from '../format/months';

interface Kept<A> {
  key: string;
  writes: number;
  month: string;
  answer: A;
  text: string;
}

// One per read; lives as long as the page.
export interface KeptSlot<A> {
  kept?: Kept<A>;
  // The newest showing's read, made again after writes while none is shown
  // (a shown view reads again on its own when what it draws from changes).
  last?: { key: string; read: () => Promise<A | undefined> };
  shown: number;
}

const slots = new Set<KeptSlot<unknown>>();

export function keptSlot<A>(): KeptSlot<A> {
  const slot: KeptSlot<A> = { shown: 0 };
  slots.add(slot as KeptSlot<unknown>);
  return slot;
}

// What the slot holds for `key`, when nothing was written since it was read
// and the month has not turned.
function keptAnswer<A>(slot: KeptSlot<A>, key: string): Kept<A> | undefined {
  const kept = slot.kept;
  const writes = settledWrites();
  if (kept === undefined || kept.key !== key || writes === null || kept.writes !== writes) return undefined;
  return kept.month === currentMonthKey() ? kept : undefined;
}

// Reads and keeps the answer, unless a write was under way or sent while it
// was read (it may then be from either side of that write). Answers the
// answer and its text, or undefined for an answer of the wrong shape.
async function readAndKeep<A>(slot: KeptSlot<A>, key: string, read: () => Promise<A | undefined>) {
  const writes = settledWrites();
  const month = currentMonthKey();
  const answer = await read();
  if (answer === undefined) return undefined;
  const text = JSON.stringify(answer);
  if (writes !== null && settledWrites() === writes) slot.kept = { key, writes, month, answer, text };
  return { answer, text };
}

// Writes that settle together are followed by one round of reads.
let rereadPlanned = false;
onWritesSettled(() => {
  if (rereadPlanned) return;
  rereadPlanned = true;
  setTimeout(() => {
    rereadPlanned = false;
    if (settledWrites() === null) return; // the next settling plans it
    for (const slot of slots) {
      if (slot.last && slot.shown === 0) readAndKeep(slot, slot.last.key, slot.last.read).catch(() => undefined);
    }
  }, 0);
});

// A read whose answer must be a list: anything else is of the wrong shape.
export function listRead<T>(read: () => Promise<T[]>): () => Promise<T[] | undefined> {
  return async () => {
    const answer: unknown = await read();
    return Array.isArray(answer) ? (answer as T[]) : undefined;
  };
}

// The read's answer, as `shape` makes it into what the view draws: `empty`
// until the first answer (or the kept one), and after a failed read what was
// there. `read` answers undefined for an answer of the wrong shape. It runs
// again when `key` or anything in `deps` changes.
export function useKeptRead<A, V>(
  slot: KeptSlot<A>,
  key: string,
  read: () => Promise<A | undefined>,
  shape: (answer: A) => V,
  empty: V,
  deps: readonly unknown[],
): V {
  const [drawn, setDrawn] = useState<{ text: string | null; value: V }>(() => {
    const kept = keptAnswer(slot, key);
    return kept ? { text: kept.text, value: shape(kept.answer) } : { text: null, value: empty };
  });
  useEffect(() => {
    let live = true;
    slot.last = { key, read };
    slot.shown++;
    readAndKeep(slot, key, read).then(
      (got) => {
        if (got && live) setDrawn((was) => (was.text === got.text ? was : { text: got.text, value: shape(got.answer) }));
      },
      () => undefined,
    );
    return () => {
      live = false;
      slot.shown--;
    };
    // `read` and `shape` are the caller's functions, new every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [slot, key, ...deps]);
  return drawn.value;
}
