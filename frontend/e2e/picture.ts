// What every screenshot of a view must show before it is taken: the theme
// asked for applied to the page, that theme's own page colour, and no page
// error so far. A journey adds the view's own figures.
import type { Page } from 'playwright-core';
import { expect } from 'vitest';

export type Theme = 'spring' | 'night';

const pageColour: Record<Theme, string> = { spring: 'rgb(247, 249, 244)', night: 'rgb(15, 17, 23)' };

export async function expectPicture(page: Page, theme: Theme, pageErrors: readonly string[]): Promise<void> {
  expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe(theme);
  expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe(pageColour[theme]);
  expect(pageErrors).toEqual([]);
}
