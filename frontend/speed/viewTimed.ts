// What the window's speed scripts install in the page to time a view: from
// an action (a click) to the frame painted once the view's state is in the
// page, the answers parsed meanwhile, and how long the page's thread was held.
import type { AppWindow } from '../e2e/window';

// Installed in the page once it has loaded: the bridge parses every answer
// with the page's JSON.parse, so the end of each parse is when an answer was
// read; `__viewTimed(act, ready)` runs `act` and answers, from then, when the
// last answer before `ready` held was read, when `ready` held (the rows in
// the page), when the next frame began and was laid out, and when it was
// painted.
export const HOOK = `
  if (!window.__viewTimed) {
    const parse = JSON.parse;
    window.__answers = [];
    window.__parsedChars = 0;
    window.__answerSizes = [];
    JSON.parse = function (text, reviver) {
      const value = parse(text, reviver);
      window.__answers.push(performance.now());
      window.__answerSizes.push(String(text).length);
      window.__parsedChars += String(text).length;
      return value;
    };
    // The bridge writes each call with the page's JSON.stringify: the
    // commands asked for, and when (their keys are not kept).
    const stringify = JSON.stringify;
    window.__asked = [];
    JSON.stringify = function (value, ...rest) {
      if (value !== null && typeof value === 'object' && typeof value.command === 'string' && 'key' in value) {
        window.__asked.push({ command: value.command, at: performance.now() });
      }
      return stringify(value, ...rest);
    };
    // The longest a 0 ms timer waited over \`ms\` from now: the longest time
    // the page's thread took no input.
    window.__heldLongest = (ms) => new Promise((resolve) => {
      const until = performance.now() + ms;
      let last = performance.now(); let longest = 0;
      const beat = () => {
        const t = performance.now();
        longest = Math.max(longest, t - last); last = t;
        if (t < until) setTimeout(beat, 0); else resolve(longest);
      };
      setTimeout(beat, 0);
    });
    window.__viewTimed = (act, ready) => new Promise((resolve) => {
      const start = performance.now();
      const from = window.__answers.length;
      const fromAsked = window.__asked.length;
      const done = () => {
        const committed = performance.now();
        const answers = window.__answers.slice(from);
        requestAnimationFrame(() => {
          const frame = performance.now();
          void document.body.offsetHeight;
          const laidOut = performance.now();
          setTimeout(() => resolve({
            start, answered: answers.length ? answers[answers.length - 1] : null, committed, frame, laidOut, painted: performance.now(),
            asked: window.__asked.slice(fromAsked).map((a) => ({ command: a.command, at: a.at - start })),
            read: answers.map((at, k) => ({ at: at - start, chars: window.__answerSizes[from + k] })),
          }), 0);
        });
      };
      const observer = new MutationObserver(() => { if (ready()) { observer.disconnect(); done(); } });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      act();
    });
  }
`;

export const nav = (label: string) => `[...document.querySelectorAll('.nav-item')].find((b) => b.textContent.includes(${JSON.stringify(label)})).click()`;
// Times are from the page's clock; in \`asked\` and \`read\` from \`start\`.
export interface Timed {
  start: number; answered: number | null; committed: number; frame: number; laidOut: number; painted: number;
  asked: { command: string; at: number }[];
  read: { at: number; chars: number }[];
}

export async function timed(win: AppWindow, act: string, ready: string): Promise<Timed> {
  return win.exec<Timed>(`${HOOK}; window.__viewTimed(() => { ${act}; }, ${ready}).then(done);`);
}

