// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { applyTheme, readTheme, THEME_KEY } from './theme';

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
});

describe('themes', () => {
  it.each([
    ['night', 'night'],
    ['spring', 'spring'],
    ['', 'spring'],
    ['Night', 'spring'],
    [null, 'spring'],
  ])('stored %j reads %s', (stored, theme) => {
    if (stored !== null) localStorage.setItem(THEME_KEY, stored);
    expect(readTheme()).toBe(theme);
  });

  it('applyTheme marks the root element and keeps the choice', () => {
    applyTheme('night');
    expect(document.documentElement.getAttribute('data-theme')).toBe('night');
    expect(localStorage.getItem('tillora_theme')).toBe('night');
  });

  it('storage that fails reads as spring and a failed write still applies the theme', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readTheme()).toBe('spring');
    applyTheme('night');
    expect(document.documentElement.getAttribute('data-theme')).toBe('night');
  });
});
