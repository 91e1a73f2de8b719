import { describe, expect, it } from 'vitest';
import { LIVE_COLOR, sandboxColors } from '../views/harvest/harvest';
import { contrastRatio, pillColors, spareSeriesColors, themeCards } from './colors';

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
