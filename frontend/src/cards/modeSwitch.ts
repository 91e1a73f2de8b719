// A card's switch of payment mode (`cc_set_mode`). Leaving the mode of a card
// whose payments an applied Prune plan wrote is refused with the code
// "confirm_required"; the page then asks, and sends the same switch again
// with the confirmation.
import type { ApiError } from '../api';
import type { CardPaymentType } from '../answers';

export interface ModeSwitch {
  mode: CardPaymentType;
  fixed_amount?: number;
  confirm_wipe_schedule?: boolean;
}

export const WIPE_PLAN_QUESTION =
  'Switching away from your applied Prune plan deletes its future scheduled amounts. Continue?';

// The refusal that asks for the confirmation.
export function asksToWipePlan(error: unknown): boolean {
  return (error as Partial<ApiError> | null)?.code === 'confirm_required';
}

export function confirmedSwitch(body: ModeSwitch): ModeSwitch {
  return { ...body, confirm_wipe_schedule: true };
}
