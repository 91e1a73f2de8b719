// Cash Flow's title bar: the month picker, the sort buttons and the
// one-time filter.
import { MonthYearPicker } from './MonthYearPicker';
import { sortButtonText, type SortKey, type SortState } from './sections';

export interface CashFlowHeaderProps {
  monthKey: string;
  onMonth: (key: string) => void;
  firstYear: number;
  lastYear: number;
  lastMonthKey: string | undefined;
  todayKey: string;
  sort: SortState;
  onSort: (key: SortKey) => void;
  oneTimeOnly: boolean;
  onOneTimeOnly: () => void;
}

export function CashFlowHeader(props: CashFlowHeaderProps) {
  const { sort, oneTimeOnly } = props;
  return (
    <header className="cf-header">
      <h1 className="cf-title">Cash Flow</h1>
      <div className="cf-controls">
        <MonthYearPicker
          monthKey={props.monthKey}
          onChange={props.onMonth}
          firstYear={props.firstYear}
          lastYear={props.lastYear}
          lastMonthKey={props.lastMonthKey}
          todayKey={props.todayKey}
        />
        <div className="cf-sort">
          {(['label', 'amount'] as const).map((key) => (
            <button
              type="button"
              key={key}
              className={`cf-sort-button${sort.key === key ? ' is-active' : ''}`}
              title={key === 'label' ? 'Sort by name' : 'Sort by amount'}
              onClick={() => props.onSort(key)}
            >
              {sortButtonText(sort, key)}
            </button>
          ))}
        </div>
        <button
          type="button"
          className={`cf-filter${oneTimeOnly ? ' is-active' : ''}`}
          aria-pressed={oneTimeOnly}
          onClick={props.onOneTimeOnly}
        >
          {oneTimeOnly ? 'All events' : 'One-time only'}
        </button>
      </div>
    </header>
  );
}
