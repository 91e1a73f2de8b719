// Settings' horizon: the span or custom end year, the callout saying what
// the forecast covers, and why a save of the end year was refused.
import { Field, MoneyInput, Select } from '../../widgets/form';
import { horizonOptions, type Horizon, type HorizonCallout } from './settingsRules';

function Callout({ callout }: { callout: HorizonCallout }) {
  if (callout.kind === 'passed') {
    return (
      <div className="settings-callout" role="alert">
        Your forecast was set to end in <strong>{callout.endYear}</strong>, which has passed, so no forecast can
        be made. Choose a later year above.
      </div>
    );
  }
  return (
    <div className="settings-callout">
      <span aria-hidden="true">🌸</span>{' '}
      {callout.kept ? 'Still projecting ' : 'Projecting '}
      <strong>{callout.span}</strong> — {callout.from} through <strong>{callout.through}</strong>
      {callout.kept ? ', until a year that can be used is entered.' : '.'}
    </div>
  );
}

export interface HorizonSectionProps {
  horizon: Horizon;
  callout: HorizonCallout;
  error: string | null;
  saving: boolean;
  onChoose: (value: string) => void;
  onType: (text: string) => void;
}

export function HorizonSection({ horizon, callout, error, saving, onChoose, onType }: HorizonSectionProps) {
  return (
    <section className="card settings-section">
      <h2 className="settings-heading">Projection horizon</h2>
      <Field
        label="Calculate into the future for…"
        hint="How far ahead your forecast runs. 40 years is a solid default for most people."
      >
        <Select value={String(horizon.choice)} onChange={onChoose} options={horizonOptions} disabled={saving} />
      </Field>
      {horizon.choice === 'custom' && (
        <Field
          label="Calculate until…"
          hint="Your forecast runs through January of this year."
          error={horizon.reason}
        >
          <MoneyInput kind="integer" value={horizon.customText} onChange={onType} disabled={saving} />
        </Field>
      )}
      <Callout callout={callout} />
      {error && <div className="form-error" role="alert">{error}</div>}
    </section>
  );
}
