// A list's sort as the user chose it: a key and a direction, kept in local
// storage as JSON.

export type SortDir = 'asc' | 'desc';

export interface SortState<K extends string> {
  key: K;
  dir: SortDir;
}

// The stored sort, or `fallback` when nothing is stored, the text is not
// JSON, or its key is not one of `keys`.
export function readSortState<K extends string>(
  text: string | null,
  keys: readonly K[],
  fallback: SortState<K>,
): SortState<K> {
  if (text === null) return fallback;
  try {
    const v: unknown = JSON.parse(text);
    if (v !== null && typeof v === 'object') {
      const { key, dir } = v as Record<string, unknown>;
      if (keys.includes(key as K) && (dir === 'asc' || dir === 'desc')) return { key: key as K, dir };
    }
  } catch {
    // falls through to the fallback
  }
  return fallback;
}

// A click on the active key while ascending turns it descending; any other
// click selects that key ascending.
export function nextSort<K extends string>(state: SortState<K>, key: K): SortState<K> {
  return state.key === key && state.dir === 'asc' ? { key, dir: 'desc' } : { key, dir: 'asc' };
}

// Lower-cased labels compared as texts; a missing label is empty.
export function compareLabels(a: string | null | undefined, b: string | null | undefined): number {
  const x = (a ?? '').toLowerCase();
  const y = (b ?? '').toLowerCase();
  return x < y ? -1 : x > y ? 1 : 0;
}

// The items sorted by `compare` in the direction `dir`; items that compare
// equal keep their list order in either direction.
export function sortInDirection<T>(items: readonly T[], compare: (a: T, b: T) => number, dir: SortDir): T[] {
  const sign = dir === 'asc' ? 1 : -1;
  return items
    .map((item, index) => ({ item, index }))
    .sort((a, b) => sign * compare(a.item, b.item) || a.index - b.index)
    .map((e) => e.item);
}
