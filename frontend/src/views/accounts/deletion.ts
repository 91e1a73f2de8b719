// What deleting an account does to everything that uses it, worked out
// before the question is asked. The back end's delete takes the account's
// own payment bills and automatic bills and the transfers into it, and
// leaves every other reference to it empty; an empty reference then means
// the fallback account, chosen again among the accounts that remain: the
// next in the forecast's fallback order. Items that already had no account
// of their own move with it when the deleted account was that fallback.
import type { Account, Bill, Id, IncomeStream, OneTimeExpense, OneTimeIncome, OneTimeTransfer } from '../../answers';
import { planNames } from '../../cards/modeSwitch';
import { billSourceAccount, fallbackAccount, itemAccount } from '../../fallback';

export interface DeletionWorld {
  accounts: readonly Account[];
  defaultAccountId: Id | null | undefined;
  // The forecast's `fallback_account_ids`: the accounts in the order an item
  // without an account of its own takes them.
  fallbackOrder: readonly Id[];
  bills: readonly Bill[];
  incomeStreams: readonly IncomeStream[];
  oneTimeIncome: readonly OneTimeIncome[];
  oneTimeExpenses: readonly OneTimeExpense[];
  transfers: readonly OneTimeTransfer[];
  // The applied Prune plan's attack order, when a plan is applied.
  planOrder?: unknown;
}

export interface DeletionGroup {
  // What the items are, e.g. "Bills paid from it".
  what: string;
  labels: string[];
  // What becomes of them, e.g. "will be paid from Savings".
  outcome: string;
  // They use the replacement account from then on.
  moves: boolean;
}

export interface DeletionQuestion {
  groups: DeletionGroup[];
  // The account that items without an account of their own use afterwards.
  replacement: Account | null;
  // The deleted account is the one such items use today (the default
  // account, or the fallback when none is set).
  replacesFallback: boolean;
  wasDefault: boolean;
  // When the replacement is a card or a line of credit that items move to.
  warning: string | null;
  // The applied Prune plan names the account: the delete drops the plan,
  // as a switch of the account's mode does.
  plan: string | null;
}

const live = <T extends { sandbox_session_id: Id | null }>(rows: readonly T[]) =>
  rows.filter((r) => r.sandbox_session_id === null);

export function deletionQuestion(account: Account, world: DeletionWorld): DeletionQuestion {
  const id = account.id;
  const remaining = world.accounts.filter((a) => a.id !== id);
  const wasDefault = world.defaultAccountId === id;
  const before = fallbackAccount(world.fallbackOrder);
  // A deleted default is no longer among the accounts, so the rule passes it by
  // (the settings' reference is emptied with it).
  const after = fallbackAccount(world.fallbackOrder, id);
  const replacement = remaining.find((a) => a.id === after) ?? null;
  const into = replacement ? replacement.name : 'no account';

  const bills = live(world.bills);
  const goesWith = (b: Bill) =>
    b.parent_account_id === id || (b.is_auto_generated === 1 && (b.pay_to_account_id === id || b.pay_from_account_id === id));
  const kept = bills.filter((b) => !goesWith(b));
  const paidFromIt = kept.filter((b) => billSourceAccount(b.pay_from_account_id, world.accounts, before) === id);
  // An account's payment bill, as the back end's list marks it.
  const cardPayment = (b: Bill) => b.is_payment_bill === true;
  const uses = (ref: Id | null) => itemAccount(ref, before) === id;
  const labels = (rows: readonly { label: string | null }[]) => rows.map((r) => r.label ?? '');

  const moved = (what: string, rows: readonly { label: string | null }[], verb: string): DeletionGroup => ({
    what, labels: labels(rows), outcome: `${verb} ${into}`, moves: true,
  });
  const stays = (what: string, rows: readonly { label: string | null }[], outcome: string): DeletionGroup => ({
    what, labels: labels(rows), outcome, moves: false,
  });
  const transfers = live(world.transfers);
  const candidates: DeletionGroup[] = [
    moved('Bills paid from it', paidFromIt.filter((b) => !cardPayment(b)), 'will be paid from'),
    moved('Card payments from it', paidFromIt.filter(cardPayment), 'will be paid from'),
    moved('Income deposited into it', live(world.incomeStreams).filter((s) => uses(s.deposit_account_id)), 'will be deposited into'),
    moved('One-time income into it', live(world.oneTimeIncome).filter((i) => uses(i.deposit_account_id)), 'will be deposited into'),
    moved('One-time expenses from it', live(world.oneTimeExpenses).filter((e) => uses(e.pay_from_account_id)), 'will be paid from'),
    moved('Transfers out of it', transfers.filter((t) => uses(t.from_account_id) && t.to_account_id !== id), 'will come from'),
    stays('Transfers into it', transfers.filter((t) => t.to_account_id === id), 'will be deleted'),
    stays('Bills paid into it', kept.filter((b) => b.pay_to_account_id === id), 'will still be paid, into no account'),
    stays('Its own payment bills', bills.filter(goesWith), 'will be deleted'),
  ];
  const groups = candidates.filter((g) => g.labels.length > 0);

  const moving = groups.some((g) => g.moves) || before === id;
  const kind = replacement?.type === 'credit_card' ? 'a credit card' : replacement?.type === 'line_of_credit' ? 'a line of credit' : null;
  const warning =
    replacement && kind && moving
      ? `${replacement.name} is ${kind}: bills and income moved to it will be booked on its balance in your forecast.`
      : null;
  const plan = world.planOrder !== undefined && planNames(world.planOrder, id)
    ? 'The applied Prune plan names it: the plan and its scheduled payments from this month on will be removed.'
    : null;
  return { groups, replacement, replacesFallback: before === id, wasDefault, warning, plan };
}

// A group's labels for the question: quoted, the first few, then how many more.
export function labelList(labels: readonly string[], shown = 5): string {
  const quoted = labels.slice(0, shown).map((l) => `"${l}"`);
  const more = labels.length - shown;
  return more > 0 ? `${quoted.join(', ')} and ${more} more` : quoted.join(', ');
}

// The sentence about items without an account of their own, when the
// deleted account is the one they use today.
export function fallbackSentence(account: Account, q: DeletionQuestion): string | null {
  if (!q.replacesFallback) return null;
  const today = q.wasDefault
    ? `"${account.name}" is your default account. Afterwards there is no default account, and bills and income without an account of their own`
    : `Bills and income without an account of their own use "${account.name}" today; afterwards they`;
  return q.replacement ? `${today} will use "${q.replacement.name}" instead.` : `${today} will have no account to use.`;
}

// The notification after the delete: it names the account now used, so the
// forecast's change is never silent.
export function deletedMessage(q: DeletionQuestion): string {
  if (!q.replacesFallback) return 'Account deleted';
  return q.replacement
    ? `Account deleted — bills and income without an account of their own now use ${q.replacement.name}`
    : 'Account deleted — no account is left for bills and income without one of their own';
}
