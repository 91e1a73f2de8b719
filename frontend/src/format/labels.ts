// The words the interface shows for stored enumeration values: one table per
// set, each naming every value of its set (answers.ts).
import type { IncomeFrequency, ScheduleSource } from '../answers';

export type ProvenanceTone = ScheduleSource;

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

// Every frequency's words wherever one is shown or offered, bills and income
// streams alike; read with a stored text, an unknown one has no entry.
export const frequencyLabels: Readonly<Record<string, string>> = {
  monthly: 'Monthly',
  biweekly: 'Twice a month',
  weekly: 'Weekly',
  bimonthly: 'Every 2 months',
  quarterly: 'Quarterly',
  semiannual: 'Every 6 months',
  annual: 'Annual',
} satisfies Record<IncomeFrequency, string>;
