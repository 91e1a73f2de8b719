import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';
import { FONT_FILES } from '../fonts.config.ts';

const require = createRequire(import.meta.url);

describe('interface fonts', () => {
  it('the stylesheet asks for exactly the files the build copies, each from an installed package', () => {
    const css = readFileSync(new URL('./styles.css', import.meta.url), 'utf8');
    const asked = [...css.matchAll(/url\("\/fonts\/([^"]+)"\)/g)].map((m) => m[1]).sort();
    expect(asked).toEqual(Object.keys(FONT_FILES).sort());
    expect(asked).toHaveLength(6);
    for (const source of Object.values(FONT_FILES)) {
      expect(existsSync(require.resolve(source)), source).toBe(true);
    }
  });
});
