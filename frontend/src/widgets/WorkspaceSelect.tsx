// Where an item lives: the live forecast (no sandbox) or one of the what-if
// sandboxes. Values are sandbox ids as texts, empty for live.
import type { Sandbox } from '../answers';
import { Select } from './form';

export interface WorkspaceSelectProps {
  value: string;
  onChange: (value: string) => void;
  sandboxes: readonly Sandbox[];
  // The text of the live entry.
  liveLabel?: string;
  // Turns a sandbox's label into its entry's text.
  sandboxLabel?: (label: string) => string;
  disabled?: boolean;
}

export function WorkspaceSelect({
  value, onChange, sandboxes, liveLabel = 'Live forecast', sandboxLabel = (label) => label, disabled,
}: WorkspaceSelectProps) {
  return (
    <Select
      value={value}
      disabled={disabled}
      onChange={onChange}
      placeholder={liveLabel}
      options={sandboxes.map((s) => ({ value: s.id, label: sandboxLabel(s.label) }))}
    />
  );
}
