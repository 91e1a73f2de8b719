// The chart's series as pills: a click adds a series to the chart or takes
// it off (the last one stays).
import type { Account } from '../../answers';
import { pillIds, seriesColor, seriesLabel, shownColors } from './series';

export interface SeriesPillsProps {
  accounts: readonly Account[];
  active: readonly string[];
  onToggle: (id: string) => void;
  showNetWorth: boolean;
}

export function SeriesPills({ accounts, active, onToggle, showNetWorth }: SeriesPillsProps) {
  const shown = shownColors(active, accounts);
  return (
    <div className="series-pills">
      {pillIds(accounts, showNetWorth).map((id) => {
        const on = active.includes(id);
        const color = shown.get(id) ?? seriesColor(id, accounts);
        return (
          <button
            key={id}
            type="button"
            className={`series-pill${on ? ' is-active' : ''}`}
            aria-pressed={on}
            style={on ? { color, borderColor: color, background: `${color}1F` } : undefined}
            onClick={() => onToggle(id)}
          >
            <span className="series-pill-dot" style={{ background: color }} aria-hidden="true" />
            {seriesLabel(id, accounts)}
          </button>
        );
      })}
    </div>
  );
}
