// One journey of a view in the real desktop window: the built `tillora`
// under its own Xvfb display, driven by WebKitWebDriver, on a database the
// test prepared (seed it first through a `tillora-server` on the same file,
// then stop that server). The page reaches the back end over the command
// bridge, not HTTP.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { Driver, type Session, Xvfb, shellBinary } from './harness';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function fakeTimeLibrary(): string {
  for (const dir of readdirSync('/usr/lib')) {
    const candidate = path.join('/usr/lib', dir, 'faketime', 'libfaketimeMT.so.1');
    if (existsSync(candidate)) return candidate;
  }
  throw new Error('libfaketime is not installed (Debian package faketime)');
}

export interface WindowOptions {
  dbPath: string;
  // A folder of the test's own for the application's data and caches.
  home: string;
  // "YYYY-MM-DD": the application's clock (the back end's and the page's)
  // starts at noon of that day.
  today?: string;
  // How long a page script may run, in place of WebDriver's 30 s (a speed
  // script's budget governs its measures instead).
  scriptTimeoutMs?: number;
}

const W3C_ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class AppWindow {
  private constructor(
    private readonly xvfb: Xvfb,
    private readonly driver: Driver,
    readonly session: Session,
  ) {}

  static async open(options: WindowOptions): Promise<AppWindow> {
    mkdirSync(options.home, { recursive: true });
    const xvfb = await Xvfb.start();
    const env: NodeJS.ProcessEnv = {
      ...process.env,
      DISPLAY: xvfb.display,
      LIBGL_ALWAYS_SOFTWARE: '1',
      NO_AT_BRIDGE: '1',
      TILLORA_DB: options.dbPath,
      XDG_DATA_HOME: path.join(options.home, 'data-home'),
      XDG_CACHE_HOME: path.join(options.home, 'cache-home'),
    };
    if (options.today !== undefined) {
      env.LD_PRELOAD = fakeTimeLibrary();
      env.FAKETIME = `@${options.today} 12:00:00`;
    }
    let driver: Driver | undefined;
    try {
      driver = await Driver.start(env);
      const session = await driver.newSession(shellBinary(), options.scriptTimeoutMs);
      return new AppWindow(xvfb, driver, session);
    } catch (e) {
      await driver?.stop();
      await xvfb.stop();
      throw e;
    }
  }

  private request(method: string, suffix: string, body?: unknown): Promise<unknown> {
    return this.driver.request(method, `/session/${this.session.id}${suffix}`, body);
  }

  exec<T>(body: string, ...args: unknown[]): Promise<T> {
    return this.session.exec<T>(body, ...args);
  }

  // The first element matching an XPath expression, waiting up to `timeoutMs`.
  async find(xpath: string, timeoutMs = 15_000): Promise<string> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        const found = (await this.request('POST', '/element', { using: 'xpath', value: xpath })) as Record<string, string>;
        return found[W3C_ELEMENT];
      } catch (e) {
        if (Date.now() > deadline) throw new Error(`no element for ${xpath}: ${String(e)}`);
        await sleep(100);
      }
    }
  }

  // A button (or link, or tab) whose visible text is exactly `text`.
  button(text: string, timeoutMs?: number): Promise<string> {
    return this.find(`//*[(self::button or @role='button' or @role='tab') and normalize-space(.)=${xpathString(text)}]`, timeoutMs);
  }

  // Any element whose own visible text contains `text`.
  text(text: string, timeoutMs?: number): Promise<string> {
    return this.find(`//*[contains(normalize-space(text()), ${xpathString(text)})]`, timeoutMs);
  }

  // A row drawn a moment ago may not be laid out yet (rows out of sight are
  // laid out only once the page has looked at where they are), and the driver
  // calls such an element not interactable: wait, for a bounded time, for the
  // frame that lays it out.
  async click(element: string, timeoutMs = 5000): Promise<void> {
    const until = Date.now() + timeoutMs;
    for (;;) {
      try {
        await this.request('POST', `/element/${element}/click`, {});
        return;
      } catch (e) {
        if (!String(e).includes('element not interactable') || Date.now() > until) throw e;
        await new Promise((r) => setTimeout(r, 50));
      }
    }
  }

  async clickButton(text: string): Promise<void> {
    await this.click(await this.button(text));
  }

  // Types into an input (after clearing it), as keystrokes.
  async type(element: string, value: string): Promise<void> {
    await this.request('POST', `/element/${element}/clear`, {});
    await this.request('POST', `/element/${element}/value`, { text: value });
  }

  // Types at the end of an input's text, as keystrokes, without clearing it
  // first: clearing takes the focus away, which is an action of its own for a
  // field that saves when it is left.
  async append(element: string, value: string): Promise<void> {
    await this.request('POST', `/element/${element}/value`, { text: value });
  }

  // The input belonging to the label whose text starts with `label`.
  input(label: string, timeoutMs?: number): Promise<string> {
    return this.find(`//label[starts-with(normalize-space(.), ${xpathString(label)})]//*[self::input or self::select or self::textarea]`, timeoutMs);
  }

  async elementText(element: string): Promise<string> {
    return (await this.request('GET', `/element/${element}/text`)) as string;
  }

  screenshot(): Promise<Buffer> {
    return this.session.screenshot();
  }

  // What a person does to the window itself, outside the page, through the
  // X display: a key chord on the keyboard (X keysym names, such as
  // Control_L and q), which the window's own shortcuts see, or its close
  // button, as a window manager sends it.
  private outside(...args: string[]): void {
    execFileSync('python3', [path.join(import.meta.dirname, 'xwindow.py'), 'Tillora', ...args], {
      env: { ...process.env, DISPLAY: this.xvfb.display },
    });
  }

  pressKeys(...keysyms: string[]): void {
    this.outside('key', ...keysyms);
  }

  // Keys pressed one after another, `pauseMs` apart, as a person types.
  tapKeys(pauseMs: number, ...keysyms: string[]): void {
    this.outside('taps', String(pauseMs), ...keysyms);
  }

  closeButton(): void {
    this.outside('close');
  }

  // Whether the application ended by itself within `ms`.
  ended(ms: number): Promise<boolean> {
    return this.session.ended(ms);
  }

  // Closes the window (ending the application), then stops the driver and
  // the display.
  async close(): Promise<boolean> {
    const exited = await this.session.close();
    await this.driver.stop();
    await this.xvfb.stop();
    return exited;
  }
}

// An XPath string literal for any text (XPath 1 has no escapes).
function xpathString(text: string): string {
  if (!text.includes("'")) return `'${text}'`;
  if (!text.includes('"')) return `"${text}"`;
  return `concat(${text.split("'").map((part) => `'${part}'`).join(`, "'", `)})`;
}
