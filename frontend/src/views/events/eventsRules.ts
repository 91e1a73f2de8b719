// The Events view's rules: one-time items grouped by year, the texts of the
// transfer and milestone rows, and the bodies of the three forms.
import type {
  Account, Milestone, OneTimeExpense, OneTimeIncome, OneTimeTransfer, Sandbox,
} from '../../answers';
import { parseIntOrNull } from '../../format/money';
import { groupBy } from '../../lists/groupBy';
import { itemFields, itemReasons, transferAccounts, transferAccountsReason } from '../../oneTime/items';
import { graphemeCount, isBlankText, optionalText, patchOf, readDate, readLabel, readOptionalText } from '../../format/inputRules';
import { formatMonthLong, requiredMonthInput, toMonthInput } from '../../format/months';
import type { BadgeVariant } from '../../widgets/Badge';

export const milestoneEmojis = ['🎓', '💍', '🏖️', '🏠', '👶', '🚗', '✈️', '💼', '🎉', '🏋️', '📚', '🌅', '🌸', '🌾'] as const;

export type EventKind = 'income' | 'expense';

// What decides a row's year: its planned month, else its planned date.
export interface Dated {
  planned_month?: string | null;
  planned_date?: string | null;
}

export function eventYear(row: Dated, currentYear: number): string {
  const source = row.planned_month || row.planned_date;
  return source ? source.slice(0, 4) : String(currentYear);
}

export interface YearGroup<T> {
  year: string;
  rows: T[];
}

// Rows keep their list order inside a year; years ascend.
export function groupByYear<T extends Dated>(rows: readonly T[], currentYear: number): YearGroup<T>[] {
  const byYear = groupBy(rows, (row) => eventYear(row, currentYear));
  return [...byYear.keys()].sort().map((year) => ({ year, rows: byYear.get(year)! }));
}

export function eventCount(n: number): string {
  return `${n} ${n === 1 ? 'event' : 'events'}`;
}

// "Jun 5, 2031" for "2031-06-05". The day is built at noon local time and
// written in local time: a date parsed as midnight UTC would show the day
// before west of Greenwich, and noon UTC the day after east of UTC+12.
// Null for a text that is no such date. The zone is read at each call (no
// formatter kept), like the Date it formats.
export function shortDateText(date: string | null | undefined): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date ?? '');
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  // setFullYear, since the Date constructor reads a year below 100 as 19xx.
  const noon = new Date(2000, 0, 1, 12);
  noon.setFullYear(year, month - 1, day);
  if (noon.getMonth() !== month - 1 || noon.getDate() !== day) return null;
  // The year as stored, all four digits ("0050" is no "50").
  return `${noon.toLocaleDateString('en-US', { month: 'short', day: 'numeric' })}, ${m[1]}`;
}

export function milestoneWhen(m: Pick<Milestone, 'planned_date' | 'planned_month'>): string {
  return shortDateText(m.planned_date) ?? formatMonthLong(m.planned_month);
}

// Where a milestone shows: the Dashboard for a live one, else its sandbox
// (by label) in Harvest.
export function milestoneShowsOn(m: Pick<Milestone, 'sandbox_session_id'>, sandboxes: readonly Sandbox[]): {
  text: string;
  variant: BadgeVariant;
} {
  if (m.sandbox_session_id === null) return { text: 'Dashboard', variant: 'neutral' };
  const sandbox = sandboxes.find((s) => s.id === m.sandbox_session_id);
  return { text: sandbox ? sandbox.label : 'Harvest', variant: 'warning' };
}

// "Home equity (line of credit)".
export function accountChoiceLabel(account: Pick<Account, 'name' | 'type'>): string {
  return `${account.name} (${account.type.replaceAll('_', ' ')})`;
}

// The accounts one side of a transfer offers: all but the other side's.
export function transferAccountChoices(accounts: readonly Account[], otherSide: string) {
  return accounts
    .filter((a) => String(a.id) !== otherSide)
    .map((a) => ({ value: a.id, label: accountChoiceLabel(a) }));
}

const idText = (id: number | null) => (id === null ? '' : String(id));
const textOrNull = optionalText;

// Why a one-time item or transfer form cannot be saved yet, field by field.
export interface ItemFormReasons {
  label: string | null;
  amount: string | null;
  planned_month: string | null;
  accounts: string | null;
}

const chooseMonth = 'Choose a month';

export function itemFormReasons(form: { label: string; amount: string; planned_month: string }, accounts: string | null = null): ItemFormReasons {
  return {
    ...itemReasons(form.label, form.amount),
    planned_month: form.planned_month === '' ? chooseMonth : null,
    accounts,
  };
}

export const formBlocked = (reasons: object) => Object.values(reasons).some((r) => r !== null);

// A transfer always names the account the money goes to (an empty "From"
// is the default account), and two different accounts.
export function transferReasons(form: TransferForm): ItemFormReasons {
  return itemFormReasons(form, transferAccountsReason(form.from_account_id, form.to_account_id, false));
}

// The one-time income and expense form; the account is the deposit account
// of income and the paying account of an expense.
export interface OneTimeForm {
  label: string;
  amount: string;
  planned_month: string;
  account_id: string;
  sandbox_session_id: string;
  notes: string;
}

export function emptyOneTimeForm(thisMonth: string): OneTimeForm {
  return { label: '', amount: '', planned_month: thisMonth, account_id: '', sandbox_session_id: '', notes: '' };
}

export function oneTimeFormFrom(kind: EventKind, row: OneTimeIncome | OneTimeExpense): OneTimeForm {
  const account = kind === 'income' ? (row as OneTimeIncome).deposit_account_id : (row as OneTimeExpense).pay_from_account_id;
  return {
    label: row.label,
    amount: String(row.amount),
    planned_month: toMonthInput(row.planned_month),
    account_id: idText(account),
    sandbox_session_id: idText(row.sandbox_session_id),
    notes: row.notes ?? '',
  };
}

export function oneTimeBody(kind: EventKind, form: OneTimeForm) {
  const account = parseIntOrNull(form.account_id);
  return {
    ...itemFields(form.label, form.amount, requiredMonthInput(form.planned_month, chooseMonth)),
    notes: textOrNull(form.notes),
    sandbox_session_id: parseIntOrNull(form.sandbox_session_id),
    ...(kind === 'income' ? { deposit_account_id: account } : { pay_from_account_id: account }),
  };
}

export type OneTimeBody = ReturnType<typeof oneTimeBody>;

// An edit sends what changed, an emptied field as null.
export function oneTimeUpdateBody(kind: EventKind, form: OneTimeForm, initial: OneTimeForm) {
  return patchOf(oneTimeBody(kind, form), oneTimeBody(kind, initial));
}

export interface TransferForm {
  label: string;
  amount: string;
  planned_month: string;
  from_account_id: string;
  to_account_id: string;
  sandbox_session_id: string;
  notes: string;
}

export function emptyTransferForm(thisMonth: string): TransferForm {
  return {
    label: '', amount: '', planned_month: thisMonth, from_account_id: '', to_account_id: '', sandbox_session_id: '',
    notes: '',
  };
}

export function transferFormFrom(row: OneTimeTransfer): TransferForm {
  return {
    label: row.label,
    amount: String(row.amount),
    planned_month: toMonthInput(row.planned_month),
    from_account_id: idText(row.from_account_id),
    to_account_id: idText(row.to_account_id),
    sandbox_session_id: idText(row.sandbox_session_id),
    notes: row.notes ?? '',
  };
}

export function transferBody(form: TransferForm) {
  return {
    ...itemFields(form.label, form.amount, requiredMonthInput(form.planned_month, chooseMonth)),
    ...transferAccounts(form.from_account_id, form.to_account_id),
    sandbox_session_id: parseIntOrNull(form.sandbox_session_id),
    notes: textOrNull(form.notes),
  };
}

export type TransferBody = ReturnType<typeof transferBody>;

export function transferUpdateBody(form: TransferForm, initial: TransferForm) {
  return patchOf(transferBody(form), transferBody(initial));
}

// The milestone form; `date` is the date input's "YYYY-MM-DD".
export interface MilestoneForm {
  label: string;
  date: string;
  emoji: string;
  notes: string;
  sandbox_session_id: string;
}

export const emptyMilestoneForm: MilestoneForm = { label: '', date: '', emoji: '', notes: '', sandbox_session_id: '' };

export function milestoneFormFrom(row: Milestone): MilestoneForm {
  return {
    label: row.label,
    date: row.planned_date ?? '',
    emoji: row.emoji ?? '',
    notes: row.notes ?? '',
    sandbox_session_id: idText(row.sandbox_session_id),
  };
}

// Choosing the palette emoji already chosen clears it.
export function pickEmoji(current: string, picked: string): string {
  return current === picked ? '' : picked;
}

export interface MilestoneBody {
  label: string;
  planned_month: string;
  planned_date: string;
  emoji: string | null;
  notes: string | null;
  sandbox_session_id: number | null;
}

// An emoji marks a chart point: a few characters as a person sees them (a
// family emoji or a flag is one).
export const EMOJI_MAX = 10;

// Notes longer than the commands store are refused beside their field.
export const notesReason = (notes: string): string | null => readOptionalText(notes, 'notes').reason;

export function emojiReason(emoji: string): string | null {
  return graphemeCount(emoji) > EMOJI_MAX ? `Use at most ${EMOJI_MAX} characters` : null;
}

// Why a milestone form cannot be saved yet, field by field; each reason
// stands beside its field.
export interface MilestoneReasons {
  label: string | null;
  date: string | null;
  emoji: string | null;
  notes: string | null;
}

export function milestoneReasons(form: MilestoneForm): MilestoneReasons {
  return {
    label: isBlankText(form.label) ? 'Label is required.' : readLabel(form.label.trim()).reason,
    date: form.date.trim() === '' ? 'Date is required.' : readDate(form.date).reason,
    emoji: emojiReason(form.emoji),
    notes: notesReason(form.notes),
  };
}

export type MilestoneRead<B> = { reasons: MilestoneReasons } | { body: B };

// An edit sends what changed, an emptied emoji or notes as null.
export function milestoneUpdateBody(form: MilestoneForm, initial: MilestoneForm): MilestoneRead<Partial<MilestoneBody>> {
  const read = milestoneBody(form);
  if ('reasons' in read) return read;
  const before = milestoneBody(initial);
  return { body: 'reasons' in before ? read.body : patchOf(read.body, before.body) };
}

export function milestoneBody(form: MilestoneForm): MilestoneRead<MilestoneBody> {
  const reasons = milestoneReasons(form);
  if (formBlocked(reasons)) return { reasons };
  const date = form.date.trim();
  return {
    body: {
      label: form.label.trim(),
      planned_month: `${date.slice(0, 7)}-01`,
      planned_date: date,
      emoji: textOrNull(form.emoji),
      notes: textOrNull(form.notes),
      sandbox_session_id: parseIntOrNull(form.sandbox_session_id),
    },
  };
}
