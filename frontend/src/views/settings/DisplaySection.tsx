// Settings' dashboard display: the table's month count (kept on Save) and
// the help switch (kept at once).
import { useState } from 'react';
import { readHelpShown, writeHelpShown } from '../../shell/help';
import { Field, Select, Toggle } from '../../widgets/form';
import { tableMonthOptions } from './settingsRules';

export interface DisplaySectionProps {
  tableMonths: number;
  onTableMonths: (months: number) => void;
  saving: boolean;
}

export function DisplaySection({ tableMonths, onTableMonths, saving }: DisplaySectionProps) {
  const [helpShown, setHelpShown] = useState(readHelpShown);
  const switchHelp = (on: 0 | 1) => {
    writeHelpShown(on === 1);
    setHelpShown(on === 1);
  };
  return (
    <section className="card settings-section">
      <h2 className="settings-heading">Dashboard display</h2>
      <Field
        label="Account forecast table — months to show"
        hint="Kept with your settings. The Dashboard's account table shows the months of the chart's range (1Y to All), so this choice does not change it."
      >
        <Select value={tableMonths} onChange={(v) => onTableMonths(Number(v))} options={tableMonthOptions} disabled={saving} />
      </Field>
      <div className="field">
        <span className="field-label-text">Show contextual help on each page</span>
        <Toggle checked={helpShown} onChange={switchHelp} label="Show help toggle" />
        <div className="field-hint">
          Displays a '? How this works' button on each page. Turn off once you know your way around.
        </div>
      </div>
    </section>
  );
}
