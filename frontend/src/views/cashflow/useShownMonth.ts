// What Cash Flow shows of its month, worked out from the month's checklist,
// the store's lists and forecast and the person's choices: the summary
// card's figures and the sections' rows. Which payments into a card or a
// credit line a month leaves out is the checklist's own answer: every bill
// it lists is shown.
import { useMemo } from 'react';
import type { ThisMonth } from '../../answers';
import { cardPaymentBillIds, computedPaymentBillIds } from '../../cards/debt';
import { fallbackAccount } from '../../fallback';
import { useApp } from '../../store/AppProvider';
import { paymentAdvice } from './cardPayments';
import { monthClass } from './months';
import { allRows } from './rows';
import { buildSections } from './sections';
import { readSummaryAccounts, summarize } from './summary';
import type { useCashFlowChoices } from './useCashFlowChoices';

export function useShownMonth(
  data: ThisMonth | null,
  todayKey: string,
  choices: Pick<ReturnType<typeof useCashFlowChoices>, 'storedAccounts' | 'sort'>,
  oneTimeOnly: boolean,
) {
  const { accounts, bills, projection } = useApp();
  const shown = data;
  const chosen = useMemo(() => readSummaryAccounts(choices.storedAccounts, accounts), [choices.storedAccounts, accounts]);
  // A card's payment bill is recognised from the store's bill rows (the
  // checklist does not say which account a bill belongs to), and so is a
  // payment the projection computes.
  const cardBills = useMemo(() => cardPaymentBillIds(bills), [bills]);
  const computedBills = useMemo(() => computedPaymentBillIds(bills), [bills]);
  const fallback = fallbackAccount(projection?.fallback_account_ids);
  const summary = useMemo(
    () => (shown
      ? summarize(shown, monthClass(shown.month, todayKey), chosen, accounts, projection, { cardBills, fallback })
      : null),
    [shown, todayKey, chosen, accounts, projection, cardBills, fallback],
  );
  // Where ticks are made (never in the past), a ticked payment into a card
  // or credit line says which balances to change next, and by how much.
  const sections = useMemo(() => {
    if (!shown) return [];
    const built = buildSections(shown, choices.sort, oneTimeOnly, cardBills);
    if (monthClass(shown.month, todayKey) === 'past') return built;
    return built.map((section) => ({
      ...section,
      rows: section.rows.map((row) =>
        row.kind === 'bill' && row.item.completed ? { ...row, advice: paymentAdvice(row.item, accounts, fallback) } : row),
    }));
  }, [shown, choices.sort, oneTimeOnly, cardBills, todayKey, accounts, fallback]);
  const itemCount = useMemo(() => (shown ? allRows(shown).length : 0), [shown]);
  return { shown, chosen, cardBills, computedBills, summary, sections, itemCount };
}
