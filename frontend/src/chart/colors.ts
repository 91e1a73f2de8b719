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
