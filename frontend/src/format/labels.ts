// The words the interface shows for stored enumeration values.

export type ProvenanceTone = 'user' | 'prune' | 'statement' | 'system';

export const provenanceLabels: Record<ProvenanceTone, string> = {
  user: 'Your override',
  prune: 'Prune plan',
  statement: 'Statement',
  system: 'Automatic',
};

// The chip of a bill schedule entry's `source`; an unknown or missing source
// shows as the user's own entry.
export function provenanceChip(source: unknown): { tone: ProvenanceTone; text: string } {
  const tone: ProvenanceTone =
    typeof source === 'string' && Object.hasOwn(provenanceLabels, source) ? (source as ProvenanceTone) : 'user';
  return { tone, text: provenanceLabels[tone] };
}

export const frequencyLabels: Record<string, string> = {
  monthly: 'Monthly',
  biweekly: 'Twice a month',
  weekly: 'Weekly',
  bimonthly: 'Every 2 months',
  quarterly: 'Quarterly',
  semiannual: 'Every 6 months',
  annual: 'Annual',
};
