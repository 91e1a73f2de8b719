// The person's standing choices in Cash Flow, kept in local storage: the
// sort, whether the summary card is pinned, and the accounts it sums.
import { useState } from 'react';
import type { Id } from '../../answers';
import { nextSort } from '../../lists/sortState';
import { readStorage, writeStorage } from '../../storage';
import { readSort, type SortKey, type SortState } from './sections';
import { writeSummaryAccounts } from './summary';

const SORT_KEY = 'cashflow_sort';
const PINNED_KEY = 'cashflow_card_pinned';
const ACCOUNTS_KEY = 'cashflow_summary_accounts';

export function useCashFlowChoices() {
  const [sort, setSort] = useState<SortState>(() => readSort(readStorage(SORT_KEY)));
  const [pinned, setPinned] = useState(() => readStorage(PINNED_KEY) === 'true');
  const [storedAccounts, setStoredAccounts] = useState(() => readStorage(ACCOUNTS_KEY));

  const chooseSort = (key: SortKey) => {
    const next = nextSort(sort, key);
    setSort(next);
    writeStorage(SORT_KEY, JSON.stringify(next));
  };
  const choosePinned = (on: boolean) => {
    setPinned(on);
    writeStorage(PINNED_KEY, on ? 'true' : 'false');
  };
  const chooseAccounts = (ids: Id[]) => {
    const text = writeSummaryAccounts(ids);
    setStoredAccounts(text);
    writeStorage(ACCOUNTS_KEY, text);
  };
  return { sort, chooseSort, pinned, choosePinned, storedAccounts, chooseAccounts };
}
