// Series colours on one chart: each line keeps its own colour unless an
// earlier line already has it; then it takes the first colour of the spare
// list that no line uses, so no two lines (or their pills) look alike.

export const spareSeriesColors = [
  '#E879F9', '#FACC15', '#60A5FA', '#94A3B8', '#F43F5E', '#2DD4BF', '#A3E635', '#C084FC',
  '#FDBA74', '#0D9488', '#CA8A04', '#7C3AED', '#DB2777', '#65A30D', '#0369A1', '#B45309',
] as const;

export function distinctColors(wanted: readonly string[], spare: readonly string[] = spareSeriesColors): string[] {
  const used = new Set<string>();
  return wanted.map((color) => {
    let chosen = color;
    if (used.has(chosen.toUpperCase())) {
      chosen = spare.find((c) => !used.has(c.toUpperCase()) && !wanted.some((w) => w.toUpperCase() === c.toUpperCase())) ?? color;
    }
    used.add(chosen.toUpperCase());
    return chosen;
  });
}

// Contrast of text drawn in a series colour (a pill's label, a sandbox's
// name) against the cards of either theme: a colour too light for spring
// or too dark for night is darkened or lightened, keeping its hue, until it
// reads at 4.5:1.

type Rgb = [number, number, number];

const cardColors = { spring: ['#FFFFFF', '#F7F9F4'], night: ['#161B27', '#0F1117'] } as const;
const DARK_INK = '#0F1117';

function parseHex(hex: string): Rgb | null {
  const m = /^#?([0-9a-f]{6})$/i.exec(hex.trim());
  if (!m) return null;
  const n = parseInt(m[1], 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

const toHex = (rgb: Rgb) => `#${rgb.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('').toUpperCase()}`;

function luminance([r, g, b]: Rgb): number {
  const lin = (v: number) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

export function contrastRatio(a: string, b: string): number {
  const [x, y] = [parseHex(a), parseHex(b)];
  if (!x || !y) return 1;
  const [hi, lo] = [luminance(x), luminance(y)].sort((p, q) => q - p);
  return (hi + 0.05) / (lo + 0.05);
}

// Mixed toward black (step below 0) or white (above 0) by a fraction.
function mix(rgb: Rgb, toward: number): Rgb {
  const target = toward < 0 ? 0 : 255;
  const t = Math.abs(toward);
  return rgb.map((v) => v + (target - v) * t) as Rgb;
}

export function readableOn(color: string, theme: 'spring' | 'night', min = 4.5): string {
  const rgb = parseHex(color);
  if (!rgb) return color;
  const cards = cardColors[theme];
  const reads = (hex: string) => cards.every((card) => contrastRatio(hex, card) >= min);
  if (reads(color)) return color;
  const direction = theme === 'spring' ? -1 : 1;
  for (let t = 0.02; t <= 1; t += 0.02) {
    const hex = toHex(mix(rgb, direction * t));
    if (reads(hex)) return hex;
  }
  return theme === 'spring' ? '#000000' : '#FFFFFF';
}

// The text colour for a label drawn on a solid series colour.
export function inkOn(background: string): string {
  return contrastRatio('#FFFFFF', background) >= contrastRatio(DARK_INK, background) ? '#FFFFFF' : DARK_INK;
}

// A fill that one of the two inks reads on at `min`: the colour itself when
// it does, else the colour darkened, keeping its hue, until white does (a
// mid-toned colour reads well with neither).
function readableFill(color: string, min = 4.5): string {
  const rgb = parseHex(color);
  if (!rgb || contrastRatio(inkOn(color), color) >= min) return color;
  for (let t = 0.02; t <= 1; t += 0.02) {
    const hex = toHex(mix(rgb, -t));
    if (contrastRatio('#FFFFFF', hex) >= min) return hex;
  }
  return '#000000';
}

export interface PillColors {
  background: string;
  border: string;
  text: string;
}

// A pill in a series colour: filled while its line is shown, outlined on the
// card while it is hidden; in either state and theme its label reads at 4.5:1.
export function pillColors(color: string, active: boolean, theme: 'spring' | 'night'): PillColors {
  if (!active) return { background: 'transparent', border: color, text: readableOn(color, theme) };
  const fill = readableFill(color);
  return { background: fill, border: fill, text: inkOn(fill) };
}

// The card colours of a theme, which an outlined pill shows through.
export const themeCards = (theme: 'spring' | 'night'): readonly string[] => cardColors[theme];
