// Fields that the one-time income, expense and transfer forms share.
import type { Sandbox } from '../../answers';
import { Field, MoneyInput, TextInput } from '../../widgets/form';
import { AdvancedOptions } from '../../widgets/misc';
import { MonthPicker } from '../../widgets/MonthPicker';
import { WorkspaceSelect } from '../../widgets/WorkspaceSelect';

export interface AmountAndMonthProps {
  amount: string;
  onAmount: (value: string) => void;
  month: string;
  onMonth: (value: string) => void;
}

export function AmountAndMonth({ amount, onAmount, month, onMonth }: AmountAndMonthProps) {
  return (
    <>
      <Field label="Amount" required>
        <MoneyInput value={amount} onChange={onAmount} />
      </Field>
      <Field label="Planned month" required>
        <MonthPicker value={month} onChange={onMonth} />
      </Field>
    </>
  );
}

// The workspace and notes, open at first when the item lives in a sandbox.
export interface ItemAdvancedOptionsProps {
  sandboxId: string;
  onSandboxId: (value: string) => void;
  notes: string;
  onNotes: (value: string) => void;
  sandboxes: readonly Sandbox[];
}

export function ItemAdvancedOptions({ sandboxId, onSandboxId, notes, onNotes, sandboxes }: ItemAdvancedOptionsProps) {
  return (
    <AdvancedOptions defaultOpen={sandboxId !== ''}>
      <Field label="Workspace" hint="Live = included in forecast. Sandbox = speculative only.">
        <WorkspaceSelect value={sandboxId} onChange={onSandboxId} sandboxes={sandboxes} />
      </Field>
      <Field label="Notes">
        <TextInput value={notes} onChange={onNotes} />
      </Field>
    </AdvancedOptions>
  );
}
