// Settings: the forecast horizon (stored by the back end), the dashboard
// table's month count (stored here on Save), and the help switch and theme,
// which apply and are kept at once, without Save.
import type { ViewProps } from '../../shell/viewProps';
import { Button } from '../../widgets/Button';
import { SavedFields } from '../../widgets/overlays';
import { AboutSection } from './AboutSection';
import { AppearanceSection } from './AppearanceSection';
import { DisplaySection } from './DisplaySection';
import { HorizonSection } from './HorizonSection';
import { useSettingsForm } from './useSettingsForm';
import '../../widgets/page.css';
import './settings.css';

export function SettingsView(_props: ViewProps) {
  const form = useSettingsForm();
  const { saving } = form;
  return (
    <div className="settings-view">
      <div className="view-head">
        <div>
          <h1 className="view-title">Settings</h1>
          <p className="view-lead">Configure your projection horizon and display preferences.</p>
        </div>
      </div>
      {/* Save waits for a stored setting to change; the theme and help
          switches apply at once, without it. */}
      <SavedFields className="settings-saved" stored={form.stored}>
        <HorizonSection
          horizon={form.horizon}
          callout={form.callout}
          error={form.error}
          saving={saving}
          onChoose={form.choose}
          onType={form.typeCustom}
        />
        <DisplaySection tableMonths={form.tableMonths} onTableMonths={form.setTableMonths} saving={saving} />
        <div data-applies-at-once>
          <AppearanceSection />
        </div>
        <AboutSection />
        <div className="settings-save">
          <Button saves onClick={() => void form.save()} disabled={saving}>{saving ? 'Saving…' : 'Save settings'}</Button>
        </div>
      </SavedFields>
    </div>
  );
}
