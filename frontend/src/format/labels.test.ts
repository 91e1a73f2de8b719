import { describe, expect, it } from 'vitest';
import { provenanceChip } from './labels';

describe('provenanceChip', () => {
  it.each([
    ['user', 'user', 'Your override'],
    ['prune', 'prune', 'Prune plan'],
    ['statement', 'statement', 'Statement'],
    ['system', 'system', 'Automatic'],
    [null, 'user', 'Your override'],
    ['toString', 'user', 'Your override'],
    ['PRUNE', 'user', 'Your override'],
  ])('source %j is the %s chip', (source, tone, text) => {
    expect(provenanceChip(source)).toEqual({ tone, text });
  });
});
