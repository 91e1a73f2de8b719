// The words the interface shows for stored enumeration values: one table per
// set, each naming every value of its set (answers.ts).
import type { CardPaymentType, IncomeFrequency, LinePaymentType, ScheduleSource } from '../answers';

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

// How a card or a line of credit is paid, in the form each place shows it:
// the option of a select, the badge beside the account in the list, and (a
// new card's first question) the tile with its icon, title and line of text.
export interface PaymentModeWords {
  option: string;
  // Null where the list shows no badge for the mode.
  badge: string | null;
}

export interface CardPaymentModeWords extends PaymentModeWords {
  badge: string;
  tile: { icon: string; title: string; text: string };
}

export const paymentModeLabels: {
  readonly credit_card: Readonly<Record<CardPaymentType, CardPaymentModeWords>>;
  readonly line_of_credit: Readonly<Record<LinePaymentType, PaymentModeWords>>;
} = {
  credit_card: {
    full: {
      option: 'Pay in full each month',
      badge: 'Pays in full',
      tile: { icon: '✓', title: 'Pay it off each month', text: 'Full balance autopay — no interest charges' },
    },
    // The badge of a card with a stored amount adds that amount.
    fixed: {
      option: 'Fixed monthly payment',
      badge: 'Fixed',
      tile: { icon: '📅', title: 'Fixed monthly payment', text: 'Pay a set amount each month' },
    },
    minimum: {
      option: 'Minimum payment (computed)',
      badge: 'Minimum',
      tile: { icon: '▽', title: 'Minimum payment', text: 'Engine computes the minimum each month' },
    },
  },
  // A line's select asks whether its interest bill is made automatically:
  // "Yes" is interest only; "No" is a line whose bill the person keeps, as a
  // line stored "fixed" is paid.
  line_of_credit: {
    interest_only: { option: 'Yes — add monthly interest bill automatically', badge: 'Interest only' },
    fixed: { option: "No — I'll manage payments via Bills", badge: null },
  },
};
