// One browser session of the interface: a `tillora-server` on a database in a
// temporary folder of its own, Debian's Chromium on the page, the back-end
// client for seeding and checking, and the page's uncaught errors. With a
// day given, the server's clock and the page's start on it. `close` stops
// the browser and the server, then removes the folder.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { Backend } from './backend';
import { openBrowser, Server } from './server';

export interface Session {
  home: string;
  dbPath: string;
  server: Server;
  context: BrowserContext;
  page: Page;
  api: Backend;
  // Uncaught errors of the page.
  pageErrors: string[];
  close(): Promise<void>;
}

export interface SessionOptions {
  // "YYYY-MM-DD" for the server and the page.
  today?: string;
  // Puts a database file in place before the server opens it.
  prepare?: (dbPath: string) => void;
  // Fills the database over HTTP before the browser opens.
  seed?: (api: Backend) => Promise<unknown>;
}

export async function startSession(name: string, options: SessionOptions = {}): Promise<Session> {
  const home = mkdtempSync(path.join(tmpdir(), `tillora-${name}-`));
  const dbPath = path.join(home, 'tillora.db');
  let server: Server | undefined;
  let context: BrowserContext | undefined;
  try {
    options.prepare?.(dbPath);
    server = await Server.start(dbPath, { today: options.today });
    const api = new Backend(server);
    await options.seed?.(api);
    context = await openBrowser(server, { today: options.today });
    const page = context.pages()[0] ?? (await context.newPage());
    const pageErrors: string[] = [];
    page.on('pageerror', (e) => pageErrors.push(String(e)));
    const [started, opened] = [server, context];
    return {
      home, dbPath, server, context, page, api, pageErrors,
      async close() {
        await opened.close();
        await started.stop();
        rmSync(home, { recursive: true, force: true });
      },
    };
  } catch (e) {
    await context?.close();
    await server?.stop();
    rmSync(home, { recursive: true, force: true });
    throw e;
  }
}

// Runs `work` against a server on `dbPath` that lives only for it: a database
// seeded before the real window opens it, or read after the window wrote it.
export async function withBackend<T>(
  dbPath: string,
  today: string | undefined,
  work: (api: Backend) => Promise<T>,
): Promise<T> {
  const server = await Server.start(dbPath, { today });
  try {
    return await work(new Backend(server));
  } finally {
    await server.stop();
  }
}
