// One browser session over a seeded `tillora-server` for a view's journeys:
// the server and the page share a fixed day, the page's requests for a new
// projection are counted, and page errors are collected. Screenshots of the
// view in both themes go to <build>/e2e-artifacts.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { expectPicture } from './picture';
import { seedRealistic, type Backend, type RealisticData } from './backend';
import { buildDir, PAGE_ORIGIN } from './server';
import { startSession, type Session } from './session';

export class ViewSession {
  private projections = 0;

  private constructor(private readonly session: Session) {
    session.page.on('request', (r) => {
      if (r.method() === 'POST' && new URL(r.url()).pathname === '/projection') this.projections++;
    });
  }

  get page(): Page {
    return this.session.page;
  }

  get api(): Backend {
    return this.session.api;
  }

  get pageErrors(): string[] {
    return this.session.pageErrors;
  }

  // A server on a fresh database in a folder of its own; `seed` fills it
  // over HTTP before the page opens.
  static async start(today: string, seed?: (api: Backend) => Promise<unknown>): Promise<ViewSession> {
    return new ViewSession(await startSession('view-e2e', { today, seed }));
  }

  // A session over the realistic household, on the view of a sidebar entry.
  static async realistic(today: string, navLabel: string): Promise<{ session: ViewSession; data: RealisticData }> {
    let data: RealisticData | undefined;
    const session = await ViewSession.start(today, async (api) => {
      data = await seedRealistic(api, today);
    });
    await session.open(navLabel);
    return { session, data: data! };
  }

  // The page loaded afresh and switched to a view by its sidebar entry.
  async open(navLabel: string): Promise<void> {
    await this.page.goto(`${PAGE_ORIGIN}/index.html`);
    await this.navigate(navLabel);
  }

  async navigate(navLabel: string): Promise<void> {
    await this.page.locator('.nav-item', { hasText: navLabel }).click();
  }

  // An open side panel by its title.
  panel(title: string): Locator {
    return this.page.getByRole('dialog', { name: title });
  }

  // Resolves once the notification line shows `text`.
  async toast(text: string): Promise<void> {
    await this.page.getByRole('status').filter({ hasText: text }).waitFor();
  }

  // Picks a month ("Jan" ... "Dec") of a year in the month picker of the
  // field labelled `label` inside `scope`.
  async pickMonth(scope: Locator, label: string, year: number, month: string): Promise<void> {
    await scope.getByLabel(label).click();
    const pop = scope.locator('.month-picker-pop');
    for (let shown = Number(await pop.locator('.month-picker-year').textContent()); shown !== year; ) {
      await pop.getByRole('button', { name: shown < year ? 'Next year' : 'Previous year' }).click();
      shown += shown < year ? 1 : -1;
    }
    await pop.getByRole('button', { name: month, exact: true }).click();
  }

  // How many projections the page has asked for so far.
  get projectionRequests(): number {
    return this.projections;
  }

  // The window as it is now, under <build>/e2e-artifacts/<name>.png.
  async shot(name: string): Promise<void> {
    const artifacts = path.join(buildDir(), 'e2e-artifacts');
    mkdirSync(artifacts, { recursive: true });
    await this.page.evaluate(() => document.fonts.ready);
    writeFileSync(path.join(artifacts, `${name}.png`), await this.page.screenshot());
  }

  // The shown view in the spring and the night theme; the page is left in
  // spring. In each theme the picture must show the theme's own page colour
  // and what `shows` holds the view to (it waits for the view and asserts).
  async screenshots(view: string, navLabel: string, shows: (page: Page) => Promise<unknown>): Promise<void> {
    for (const theme of ['night', 'spring'] as const) {
      await this.page.evaluate((t) => localStorage.setItem('tillora_theme', t), theme);
      await this.open(navLabel);
      await shows(this.page);
      await expectPicture(this.page, theme, this.pageErrors);
      // The main area scrolls inside the window: the window is made as tall
      // as the view for the picture.
      const height = await this.page.locator('main').evaluate((m) => m.scrollHeight);
      await this.page.setViewportSize({ width: 1280, height: Math.max(800, height) });
      await this.shot(`${view}-${theme}`);
      await this.page.setViewportSize({ width: 1280, height: 800 });
    }
  }

  close(): Promise<void> {
    return this.session.close();
  }
}
