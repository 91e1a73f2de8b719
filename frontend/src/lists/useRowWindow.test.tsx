// @vitest-environment jsdom
// The window of a long list in a document laid out by hand: a scrolling area
// of VIEW px whose content is LIST_TOP px of heading and then the list, each
// row as tall as the case says and each spacer as its style says. The area is
// scrolled and its scroll event sent as a browser would; frames run when the
// test says.
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DataTable } from '../widgets/DataTable';
import { ChecklistRows } from '../views/cashflow/ChecklistRows';
import { makeChecklistBill } from '../testing/checklist';
import type { Row } from '../views/cashflow/rows';
import { WINDOW_FROM, WINDOW_MARGIN } from './rowWindow';

const VIEW = 600;
const LIST_TOP = 50;
const EST = 40;

let frames: FrameRequestCallback[] = [];
let area: HTMLElement;
let scrolled = 0;
// The true height of each drawn row, by the index its text carries.
let heightOf: (i: number) => number = () => EST;
// Reads of a row's box, by index.
let rowReads = new Map<number, number>();

const isSpacer = (el: Element) => (el as HTMLElement).dataset.windowSpacer !== undefined;
const list = () => area.querySelector<HTMLElement>('tbody, ul')!;
const indexOf = (row: Element) => Number(/Row (\d+)/.exec(row.textContent ?? '')![1]);

function boxHeight(el: Element): number {
  if (isSpacer(el)) {
    const styled = (el.firstElementChild ?? el) as HTMLElement;
    return parseFloat((styled.style.height || (el as HTMLElement).style.height) ?? '0');
  }
  return heightOf(indexOf(el));
}

function listHeight(): number {
  let h = 0;
  for (const c of list().children) h += boxHeight(c);
  return h;
}

// The list's width: a row's height follows it.
let width = 800;

function rect(top: number, height: number): DOMRect {
  return { top, bottom: top + height, height, left: 0, right: width, width, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
}

function fakeRect(this: HTMLElement): DOMRect {
  if (this === area) return rect(0, VIEW);
  const l = list();
  const listTop = LIST_TOP - area.scrollTop;
  if (this === l) return rect(listTop, listHeight());
  let row: Element | null = this;
  while (row && row.parentElement !== l) row = row.parentElement;
  if (!row) return rect(listTop, 0);
  let top = listTop;
  for (let c = l.firstElementChild; c && c !== row; c = c.nextElementSibling) top += boxHeight(c);
  if (row === this && !isSpacer(row)) rowReads.set(indexOf(row), (rowReads.get(indexOf(row)) ?? 0) + 1);
  return rect(top, boxHeight(row));
}

beforeEach(() => {
  frames = [];
  rowReads = new Map();
  heightOf = () => EST;
  width = 800;
  scrolled = 0;
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
  vi.stubGlobal('cancelAnimationFrame', () => {});
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(fakeRect);
  area = document.createElement('main');
  area.style.overflowY = 'auto';
  Object.defineProperty(area, 'clientHeight', { get: () => VIEW });
  Object.defineProperty(area, 'scrollHeight', { get: () => LIST_TOP + (area.querySelector('tbody, ul') ? listHeight() : 0) });
  // A browser keeps the position within the content.
  Object.defineProperty(area, 'scrollTop', {
    get: () => Math.max(0, Math.min(scrolled, area.scrollHeight - VIEW)),
    set: (v: number) => {
      const was = area.scrollTop;
      scrolled = Math.max(0, Math.min(v, area.scrollHeight - VIEW));
      // The scroll event comes with the next frame.
      if (area.scrollTop !== was) frames.push(() => area.dispatchEvent(new Event('scroll')));
    },
  });
  document.body.appendChild(area);
});

afterEach(() => {
  cleanup();
  area.remove();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

// Runs frames until the window asks for none: one that never settles fails.
function settle() {
  for (let n = 0; n < 50; n++) {
    if (frames.length === 0) return;
    const now = frames;
    frames = [];
    act(() => now.forEach((cb) => cb(0)));
  }
  throw new Error('the window never settles');
}

function scrollTo(y: number) {
  area.scrollTop = y;
  act(() => {
    area.dispatchEvent(new Event('scroll'));
  });
  settle();
}

const scrollToEnd = () => scrollTo(Number.MAX_SAFE_INTEGER);

interface Item {
  id: number;
  label: string;
}
const items = (n: number): Item[] => Array.from({ length: n }, (_, i) => ({ id: i + 1000, label: `Row ${i}` }));

const labelColumn = { key: 'label', label: 'Label', render: (r: Item) => <button type="button">{r.label}</button> };
// Rows of two buttons and a text field.
const controlColumns = [
  labelColumn,
  { key: 'edit', label: 'Edit', render: (r: Item) => <button type="button" data-edit={r.id}>Edit</button> },
  { key: 'note', label: 'Note', render: (r: Item) => <input aria-label={`Note ${r.id}`} /> },
];

function table(n: number, columns = [labelColumn]) {
  const rows = items(n);
  const ui = (r: Item[]) => <DataTable columns={columns} rows={r} rowHeight={EST} />;
  const view = render(ui(rows), { container: area });
  settle();
  return { rerender: (r = rows) => view.rerender(ui(r)) };
}

// What is drawn: the rows' indices, the spacers' heights in place.
function drawn() {
  const children = [...list().children];
  const rows = children.filter((c) => !isSpacer(c)).map(indexOf);
  const first = children[0];
  const last = children.at(-1)!;
  return {
    first: rows[0],
    last: rows.at(-1)!,
    count: rows.length,
    before: isSpacer(first) ? boxHeight(first) : 0,
    after: isSpacer(last) ? boxHeight(last) : 0,
    height: listHeight(),
  };
}

// Where row `i` is, against the area's top, if drawn.
function rowTop(i: number): number | undefined {
  const row = [...list().children].find((c) => !isSpacer(c) && indexOf(c) === i);
  return row ? (row as HTMLElement).getBoundingClientRect().top : undefined;
}

describe('the rows drawn of a long list', () => {
  // Rows of the estimate's height unless said: the band drawn is the view
  // and WINDOW_MARGIN (800 px) either side. The view [top, top + 600) in the
  // list's pixels is the scroll position less the 50 px heading.
  it.each([
    // name, rows, scrolled to, first drawn, last drawn, spacer above, below
    ['at the top: the view and the margin below', 200, 0, 0, 33, 0, (200 - 34) * EST],
    ['in the middle: the margin on both sides', 200, 3050, 55, 109, 55 * EST, (200 - 110) * EST],
    ['at the end: the last row and the margin above', 200, 'end', 165, 199, 165 * EST, 0],
    ['one past the whole-list size is windowed', WINDOW_FROM + 1, 0, 0, 33, 0, (WINDOW_FROM + 1 - 34) * EST],
  ] as const)('%s', (_, n, y, first, last, before, after) => {
    table(n);
    if (y === 'end') scrollToEnd();
    else scrollTo(y);
    expect(drawn()).toEqual({ first, last, count: last - first + 1, before, after, height: n * EST });
  });

  it('draws a list of the whole-list size whole', () => {
    table(WINDOW_FROM);
    scrollToEnd();
    expect(drawn()).toMatchObject({ first: 0, last: WINDOW_FROM - 1, before: 0, after: 0 });
  });

  // jsdom's window is 768 px tall: the first drawing is its rows and a
  // quarter more, 768 * 1.25 / 40 of them.
  it('draws a list kept whole the rows in sight first, then all of them the frame after, and stays whole as it changes', () => {
    const rows = items(WINDOW_FROM);
    const ui = (r: Item[]) => <DataTable columns={[labelColumn]} rows={r} rowHeight={EST} />;
    const view = render(ui(rows), { container: area });
    const firstRows = 24;
    // The list keeps its whole height meanwhile, so the scroll bar does not jump.
    expect(drawn()).toEqual({
      first: 0, last: firstRows - 1, count: firstRows, before: 0, after: (WINDOW_FROM - firstRows) * EST, height: WINDOW_FROM * EST,
    });
    settle();
    expect(drawn()).toMatchObject({ first: 0, last: WINDOW_FROM - 1, count: WINDOW_FROM, after: 0 });
    // New rows (a month step, a sort) are drawn whole at once.
    view.rerender(ui(items(WINDOW_FROM - 1).reverse()));
    expect(drawn()).toMatchObject({ first: WINDOW_FROM - 2, last: 0, count: WINDOW_FROM - 1, after: 0 });
    expect(frames).toHaveLength(0);
  });

  it('follows the area it scrolls in, not only the page', () => {
    table(400);
    scrollTo(8050);
    const { first, last } = drawn();
    expect(first).toBeLessThanOrEqual(200 - WINDOW_MARGIN / EST);
    expect(last).toBeGreaterThanOrEqual(215 + WINDOW_MARGIN / EST - 1);
  });

  it('tells each drawn row its place and the whole count, not the window\'s', () => {
    table(200);
    scrollToEnd();
    const table_ = area.querySelector('table')!;
    expect(table_.getAttribute('aria-rowcount')).toBe('201');
    const rows = [...list().querySelectorAll('tr[aria-rowindex]')];
    expect(rows.map((r) => [Number(r.getAttribute('aria-rowindex')), indexOf(r)]).every(([at, i]) => at === i + 2)).toBe(true);
    expect(rows[0].getAttribute('aria-rowindex')).toBe('167');
  });

  it('gives a Cash Flow section\'s rows their place among all of the section\'s', () => {
    const rows: Row[] = Array.from({ length: 200 }, (_, i) => ({ kind: 'bill', item: makeChecklistBill({ id: i + 1, label: `Row ${i}` }) }));
    render(<ChecklistRows rows={rows} render={(row, at) => <li key={row.item.id} data-at={`${at.index}/${at.count}`}>{row.item.label}</li>} />, {
      container: area,
    });
    settle();
    scrollToEnd();
    const places = [...list().children].filter((c) => !isSpacer(c)).map((c) => [c.getAttribute('data-at'), `${indexOf(c)}/200`]);
    expect(places.length).toBeGreaterThan(0);
    expect(places.every(([at, want]) => at === want)).toBe(true);
    expect(places.at(-1)![0]).toBe('199/200');
  });
});

describe('rows of mixed heights', () => {
  // Every third row wraps to two lines: twice the estimate.
  const mixed = (i: number) => (i % 3 === 0 ? 2 * EST : EST);

  it('reaches the last row in one move to the end, however tall the rows near it', () => {
    heightOf = mixed;
    table(300);
    scrollToEnd();
    const last = rowTop(299);
    expect(last).toBeDefined();
    expect(last! + mixed(299)).toBeLessThanOrEqual(VIEW);
    expect(area.scrollTop).toBe(area.scrollHeight - VIEW);
  });

  it.each([
    ['End', false],
    ['End', true],
  ])('reaches the last row with one %s (Ctrl: %s) pressed outside the rows, moving the area at once', (key, ctrlKey) => {
    heightOf = mixed;
    table(300);
    fireEvent.keyDown(document.body, { key, ctrlKey });
    expect(area.scrollTop).toBe(area.scrollHeight - VIEW);
    settle();
    const last = rowTop(299);
    expect(last).toBeDefined();
    expect(last! + mixed(299)).toBe(VIEW);
    fireEvent.keyDown(document.body, { key: 'Home', ctrlKey });
    expect(area.scrollTop).toBe(0);
  });

  it('keeps what is in view where it was as the rows above it are measured', () => {
    heightOf = mixed;
    table(300);
    scrollTo(6050);
    // Up by less than the margin: the rows coming into the band above the
    // view are drawn, taller than their estimate, and below the view's top.
    area.scrollTop -= 700;
    act(() => {
      area.dispatchEvent(new Event('scroll'));
    });
    const rows = [...list().children].filter((c) => !isSpacer(c)) as HTMLElement[];
    const atTop = rows.find((r) => r.getBoundingClientRect().bottom > 0)!;
    const [r, y] = [indexOf(atTop), atTop.getBoundingClientRect().top];
    rowReads = new Map();
    settle();
    expect(rowReads.size).toBeGreaterThan(3);
    expect(rowTop(r)).toBe(y);
  });

  it('measures each row once, however often the list is drawn', () => {
    heightOf = mixed;
    const t = table(300);
    scrollTo(3000);
    rowReads = new Map();
    scrollTo(area.scrollTop);
    t.rerender();
    settle();
    expect([...rowReads.keys()]).toEqual([]);
  });

  it('counts no spacer as a row', () => {
    heightOf = mixed;
    table(300);
    scrollTo(6050);
    scrollTo(0);
    // The rows drawn on the way are measured true; the spacers hold the others.
    const { before, height } = drawn();
    expect(before).toBe(0);
    expect(rowReads.size).toBeGreaterThan(60);
    const expected = Array.from({ length: 300 }, (_, i) => (rowReads.has(i) ? mixed(i) : EST)).reduce((s, h) => s + h, 0);
    expect(height).toBe(expected);
  });
});

describe('the focused row', () => {
  const buttonOf = (i: number) => [...list().querySelectorAll('button')].find((b) => b.textContent === `Row ${i}`);

  it('stays drawn, and focused, while the view is elsewhere', () => {
    table(400);
    act(() => buttonOf(5)!.focus());
    scrollToEnd();
    expect(buttonOf(5)).toBe(document.activeElement);
    // Its neighbours stay for Tab and Shift+Tab.
    expect(buttonOf(4)).toBeDefined();
    expect(buttonOf(6)).toBeDefined();
    expect(drawn().height).toBe(400 * EST);
  });

  it.each([
    // key, scrolled to, from row, to row
    ['End', 0, 5, 399],
    ['Home', 380 * EST, 380, 0],
    ['PageDown', 0, 5, 20],
    ['PageUp', 1000, 30, 15],
  ] as const)('%s moves the focus with the view, to the same control of the row it reaches', (key, y, from, to) => {
    table(400);
    scrollTo(y);
    act(() => buttonOf(from)!.focus());
    fireEvent.keyDown(buttonOf(from)!, { key });
    settle();
    expect(document.activeElement).toBe(buttonOf(to));
    const top = rowTop(to)!;
    expect(top).toBeGreaterThanOrEqual(0);
    expect(top + EST).toBeLessThanOrEqual(VIEW);
  });
});

describe('the focused row in view', () => {
  const buttonOf = (i: number) => [...list().querySelectorAll('button')].find((b) => b.textContent === `Row ${i}`);
  const editOf = (i: number) => list().querySelector<HTMLButtonElement>(`button[data-edit="${i + 1000}"]`);
  const noteOf = (i: number) => list().querySelector<HTMLInputElement>(`input[aria-label="Note ${i + 1000}"]`);

  it.each([
    ['at the top', 0, 5],
    ['in the middle', 3050, 80],
  ])('keeps every row of the band drawn when a row %s is focused', (_, y, at) => {
    table(400);
    scrollTo(y);
    const before = drawn();
    act(() => buttonOf(at)!.focus());
    settle();
    expect(drawn()).toEqual(before);
    scrollTo(y + 3 * EST);
    const { first, last } = drawn();
    // Every row of the view's band is there, past the focused row's neighbours.
    expect(last - first + 1).toBe(drawn().count);
    expect(last).toBeGreaterThan(at + 10);
  });

  it.each([
    ['End', 0, 5, 399],
    ['PageDown', 0, 5, 20],
    ['Home', 380 * EST, 380, 0],
  ] as const)('%s on the second control of a row moves to the second control of the row it reaches', (key, y, from, to) => {
    table(400, controlColumns);
    scrollTo(y);
    act(() => editOf(from)!.focus());
    fireEvent.keyDown(editOf(from)!, { key });
    settle();
    expect(document.activeElement).toBe(editOf(to));
  });

  it.each(['End', 'Home', 'PageDown', 'PageUp'])('%s in a text field of a row keeps the focus and the view where they are', (key) => {
    table(400, controlColumns);
    scrollTo(1000);
    const field = noteOf(30)!;
    act(() => field.focus());
    const at = area.scrollTop;
    // Not taken: the field moves its caret.
    expect(fireEvent.keyDown(field, { key })).toBe(true);
    settle();
    expect(document.activeElement).toBe(field);
    expect(area.scrollTop).toBe(at);
  });
});

describe('a list that changes', () => {
  it('draws a list grown shorter than the view\'s place at its new end, every spacer a true height', () => {
    const t = table(400);
    act(() => [...list().querySelectorAll('button')].at(-1)!.focus());
    scrollToEnd();
    t.rerender(items(200));
    settle();
    const now = drawn();
    expect(now.height).toBe(200 * EST);
    expect(Number.isFinite(now.before) && Number.isFinite(now.after)).toBe(true);
    expect(now.last).toBe(199);
    expect(rowTop(199)! + EST).toBeLessThanOrEqual(VIEW);
  });

  it('measures its rows again when its width changes, keeping the first row in view in place', () => {
    // A Cash Flow section: nothing else draws it again when the window's size changes.
    const rows: Row[] = Array.from({ length: 300 }, (_, i) => ({ kind: 'bill', item: makeChecklistBill({ id: i + 1, label: `Row ${i}` }) }));
    render(<ChecklistRows rows={rows} render={(row) => <li key={row.item.id}>{row.item.label}</li>} />, { container: area });
    settle();
    scrollTo(6050);
    const rowsInView = () => [...list().children].filter((c) => !isSpacer(c) && c.getBoundingClientRect().bottom > 0);
    const first = indexOf(rowsInView()[0]);
    const y = rowTop(first)!;
    // Narrower: every row wraps to twice its height.
    width = 400;
    heightOf = () => 2 * EST;
    rowReads = new Map();
    act(() => {
      window.dispatchEvent(new Event('resize'));
    });
    settle();
    expect(rowReads.size).toBeGreaterThan(3);
    expect(rowTop(first)).toBe(y);
  });
});

// The pixels of the view that no row covers (a spacer's, or none).
function blankInView(): number {
  let covered = 0;
  for (const c of list().children) {
    if (isSpacer(c)) continue;
    const r = c.getBoundingClientRect();
    covered += Math.max(0, Math.min(r.bottom, VIEW) - Math.max(r.top, 0));
  }
  const l = list().getBoundingClientRect();
  return Math.max(0, Math.min(l.bottom, VIEW) - Math.max(l.top, 0)) - covered;
}

describe('a move far down the list', () => {
  // Rows of mixed heights: those near the end are taller than their estimate.
  const mixed = (i: number) => (i % 3 === 0 ? 2 * EST : EST);
  beforeEach(() => {
    heightOf = mixed;
  });

  it('End outside the rows draws the rows at the end before the next frame', () => {
    table(300);
    fireEvent.keyDown(document.body, { key: 'End' });
    expect(blankInView()).toBe(0);
    expect(rowTop(299)! + mixed(299)).toBe(VIEW);
  });

  it('a drag of the scroll bar to the end is drawn in the frame its scroll event comes in', () => {
    table(300);
    // React is left to itself: only what is drawn at once counts.
    const acted = (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT;
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
    try {
      area.scrollTop = Number.MAX_SAFE_INTEGER;
      // The frame: its scroll event, then the frame callbacks that event asked for.
      for (let step = 0; step < 2; step++) {
        const now = frames;
        frames = [];
        now.forEach((cb) => cb(0));
      }
      expect(blankInView()).toBe(0);
      expect(rowTop(299)! + mixed(299)).toBe(VIEW);
    } finally {
      (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = acted;
    }
    settle();
  });

  it('End on a row draws the rows around the last one, not only its neighbours, with the focus', () => {
    table(300);
    const button = [...list().querySelectorAll('button')].find((b) => b.textContent === 'Row 5')!;
    act(() => button.focus());
    act(() => {
      fireEvent.keyDown(button, { key: 'End' });
    });
    expect(document.activeElement?.textContent).toBe('Row 299');
    expect(blankInView()).toBe(0);
  });
});
