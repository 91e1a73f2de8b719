// What the long-list journeys share, in Chromium and in the real window: the
// household of 1,000 bills and the page-side looks at the Bills table and
// Cash Flow's bill section. Each look is an expression run in the page, so
// both drivers run the same one.

export const TODAY = '2027-03-15';
export const BILLS = 1000;

export interface ListShape {
  // Where the list is and how its last row is found; `count` is the rows' count.
  list: string;
  row: string;
  rowAt: (n: number) => string;
}

export const billsTable: ListShape = {
  list: '.bills-view table tbody',
  row: 'tr[aria-rowindex]',
  rowAt: (n) => `tr[aria-rowindex="${n + 1}"]`,
};

export const cashFlowBills: ListShape = {
  list: 'section[data-section="bill"] .cf-rows',
  row: '.cf-row',
  rowAt: (n) => `.cf-row[aria-posinset="${n}"]`,
};

// The place (from 1) of the list row holding `el`, else null.
const placeOf = `(el) => {
  const row = el && el.closest('tr[aria-rowindex], .cf-row[aria-posinset]');
  if (!row) return null;
  return row.matches('tr') ? Number(row.getAttribute('aria-rowindex')) - 1 : Number(row.getAttribute('aria-posinset'));
}`;

// The rows' count, the drawn rows' places and heights, where row `n` is
// against the main area's visible part, and the focus's row.
export interface ListLook {
  count: number;
  drawn: number[];
  heights: number[];
  // Row n's top and bottom less the visible part's top, and that part's height.
  top: number | null;
  bottom: number | null;
  view: number;
  focused: number | null;
  scrollTop: number;
  scrollMax: number;
}

export function look(shape: ListShape, n: number | 'last'): string {
  return `(() => {
    const main = document.querySelector('main');
    const list = document.querySelector(${JSON.stringify(shape.list)});
    const rows = [...list.querySelectorAll(${JSON.stringify(shape.row)})];
    const placeOf = ${placeOf};
    const table = list.closest('table');
    const count = table ? Number(table.getAttribute('aria-rowcount')) - 1 : Number(rows[0].getAttribute('aria-setsize'));
    const at = ${JSON.stringify(n)} === 'last' ? count : ${JSON.stringify(n)};
    const row = rows.find((r) => placeOf(r) === at);
    const m = main.getBoundingClientRect();
    const r = row ? row.getBoundingClientRect() : null;
    return {
      count,
      drawn: rows.map(placeOf),
      heights: rows.map((x) => Math.round(x.getBoundingClientRect().height)),
      top: r ? r.top - m.top : null,
      bottom: r ? r.bottom - m.top : null,
      view: main.clientHeight,
      focused: placeOf(document.activeElement),
      scrollTop: main.scrollTop,
      scrollMax: main.scrollHeight - main.clientHeight,
    };
  })()`;
}

// Whether a look's row is wholly in the visible part of the main area.
export const inView = (l: ListLook) => l.top !== null && l.bottom !== null && l.top >= -1 && l.bottom <= l.view + 1;

// Starts a log of the focus's row at each move of the focus, read by `focusLog`.
export const startFocusLog = `(() => {
  const placeOf = ${placeOf};
  window.__focusLog = [];
  document.addEventListener('focusin', (e) => window.__focusLog.push(placeOf(e.target)));
  return true;
})()`;

export const focusLog = '(window.__focusLog || [])';

// Focuses the first focusable control of row `n` (from 1) of the list.
export function focusRow(shape: ListShape, n: number, control = 'button'): string {
  return `(() => {
    const row = document.querySelector(${JSON.stringify(`${shape.list} ${shape.rowAt(n)}`)});
    const el = row && row.querySelector(${JSON.stringify(control)});
    if (!el) return false;
    el.focus();
    return document.activeElement === el;
  })()`;
}

// Scrolls the main area to its end at once, as a drag of the scroll bar to
// its foot does.
export const dragToEnd = `(() => { const m = document.querySelector('main'); m.scrollTop = m.scrollHeight; return m.scrollTop; })()`;

// A row of the focus log per press: the rows the focus went through, in
// order, once each (a row's controls one after the other).
export function rowsWalked(log: (number | null)[]): (number | null)[] {
  const walked: (number | null)[] = [];
  for (const at of log) if (walked.at(-1) !== at) walked.push(at);
  return walked;
}
