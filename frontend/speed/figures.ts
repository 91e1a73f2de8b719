// Where a speed script leaves its figures: printed, and written to
// `<build>/e2e-artifacts/speed-<name>.json` for a later run to compare with.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { buildDir } from '../e2e/server';

export function reportFigures(name: string, figures: unknown, title?: string): void {
  const artifacts = path.join(buildDir(), 'e2e-artifacts');
  mkdirSync(artifacts, { recursive: true });
  const text = JSON.stringify(figures, null, 2);
  writeFileSync(path.join(artifacts, `speed-${name}.json`), `${text}\n`);
  if (title) console.log(title, text);
  else console.log(text);
}
