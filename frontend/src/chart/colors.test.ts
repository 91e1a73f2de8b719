import { describe, expect, it } from 'vitest';
import { LIVE_COLOR, sandboxColors } from '../views/harvest/harvest';
import { contrastRatio, pillColors, readableOn, spareSeriesColors, themeCards } from './colors';

// The ratio every check below leans on, held to published pairs rather than
// to itself: black on white is 21:1, #777 on white 4.48:1 (just short of
// 4.5), pure red 4.00:1, pure blue 8.59:1, lime 1.37:1 and yellow 1.07:1.
describe('contrastRatio', () => {
  it.each([
    ['#000000', '#FFFFFF', 21],
    ['#777777', '#FFFFFF', 4.48],
    ['#FF0000', '#FFFFFF', 4.0],
    ['#0000FF', '#FFFFFF', 8.59],
    ['#00FF00', '#FFFFFF', 1.37],
    ['#FFFF00', '#FFFFFF', 1.07],
    ['#FFFFFF', '#767676', 4.54],
  ])('%s on %s is %s:1, either way round', (a, b, ratio) => {
    expect(contrastRatio(a, b)).toBeCloseTo(ratio, 2);
    expect(contrastRatio(b, a)).toBeCloseTo(ratio, 2);
  });
});

// The hue of a colour in degrees, to tell a colour made readable from one
// swapped for black or white.
function hue(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
  const max = Math.max(r, g, b);
  const d = max - Math.min(r, g, b);
  if (d === 0) return NaN;
  const h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  return (h * 60 + 360) % 360;
}

describe('a colour too light or too dark for a theme', () => {
  it.each([
    // Too light for spring's white cards: darkened, white on black ink.
    ['#FACC15', 'spring', (out: number, was: number) => out < was],
    ['#A3E635', 'spring', (out: number, was: number) => out < was],
    ['#60A5FA', 'spring', (out: number, was: number) => out < was],
    // Too dark for night's cards: lightened.
    ['#0369A1', 'night', (out: number, was: number) => out > was],
    ['#7C3AED', 'night', (out: number, was: number) => out > was],
  ] as const)('%s on %s keeps its hue and moves the right way', (color, theme, moved) => {
    const out = readableOn(color, theme);
    const sum = (hex: string) => [1, 3, 5].reduce((n, i) => n + parseInt(hex.slice(i, i + 2), 16), 0);
    expect(out).not.toBe(color);
    expect(moved(sum(out), sum(color))).toBe(true);
    expect(Math.abs(hue(out) - hue(color))).toBeLessThan(3);
    for (const card of themeCards(theme)) expect(contrastRatio(out, card)).toBeGreaterThanOrEqual(4.5);
  });

  it.each(['#D9480F', '#0C8599', '#8B5CF6'])(
    'a filled pill of %s, which neither ink reads on, is darkened in its own hue until white does',
    (color) => {
      const shown = pillColors(color, true, 'spring');
      expect(shown.text).toBe('#FFFFFF');
      expect(shown.background).not.toBe(color);
      expect(shown.background).not.toBe('#000000');
      expect(Math.abs(hue(shown.background) - hue(color))).toBeLessThan(3);
      expect(contrastRatio('#FFFFFF', shown.background)).toBeGreaterThanOrEqual(4.5);
    },
  );
});

// Every colour a line's pill can take: Harvest's palette and live colour,
// the spare colours a clash hands out, the colour the accessibility walk
// gives a sandbox, and a grid over the whole colour cube (a sandbox's colour
// is the person's choice).
const grid: string[] = [];
for (let r = 0; r < 256; r += 17) for (let g = 0; g < 256; g += 17) for (let b = 0; b < 256; b += 17)
  grid.push(`#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`);
const colors = [...sandboxColors, LIVE_COLOR, ...spareSeriesColors, '#15803D', '#777777', ...grid];

describe('a line pill reads at 4.5:1 in every state and theme', () => {
  it.each(['spring', 'night'] as const)('%s', (theme) => {
    const failing: string[] = [];
    for (const color of colors) {
      const shown = pillColors(color, true, theme);
      if (contrastRatio(shown.text, shown.background) < 4.5) failing.push(`${color} shown`);
      const hidden = pillColors(color, false, theme);
      for (const card of themeCards(theme))
        if (contrastRatio(hidden.text, card) < 4.5) failing.push(`${color} hidden on ${card}`);
    }
    expect(failing).toEqual([]);
  });

  it('keeps a colour that already reads, and tells the two states apart', () => {
    expect(pillColors('#B91C1C', true, 'spring')).toEqual({ background: '#B91C1C', border: '#B91C1C', text: '#FFFFFF' });
    expect(pillColors('#B91C1C', false, 'spring')).toEqual({ background: 'transparent', border: '#B91C1C', text: '#B91C1C' });
  });
});
