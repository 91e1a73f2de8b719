// What the frame hands every view: its navigation action and, for Cash Flow,
// the month it was asked to open on. Kept apart from the frame so views and
// the frame import it without importing each other.
export type NavParams = { month?: string } & Record<string, unknown>;
export type NavigateTo = (view: string, params?: NavParams) => void;

export interface ViewProps {
  navigateTo: NavigateTo;
  // Cash Flow's month to open on; undefined for the current month.
  initialMonth?: string;
  // Accounts opens its new-account form at once ("Add your first account").
  openAdd?: boolean;
}
