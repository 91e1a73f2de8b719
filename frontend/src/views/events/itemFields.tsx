// What the one-time income, expense and transfer forms share: the amount and
// month fields, and the frame around their own fields (the workspace and
// notes, the error line and the buttons).
import type { ReactNode } from 'react';
import type { Sandbox } from '../../answers';
import { FormFooter } from '../../widgets/FormFooter';
import { Field, MoneyInput, TextInput } from '../../widgets/form';
import { AdvancedOptions } from '../../widgets/AdvancedOptions';
import { MonthPicker } from '../../widgets/MonthPicker';
import { useSubmit } from '../../widgets/useSubmit';
import { WorkspaceSelect } from '../../widgets/WorkspaceSelect';
import { notesReason } from './eventsRules';

export interface AmountAndMonthProps {
  amount: string;
  onAmount: (value: string) => void;
  month: string;
  onMonth: (value: string) => void;
  // The reasons shown beside the two fields.
  amountReason?: string | null;
  monthReason?: string | null;
}

export function AmountAndMonth({ amount, onAmount, month, onMonth, amountReason, monthReason }: AmountAndMonthProps) {
  return (
    <>
      <Field label="Amount" required error={amountReason}>
        <MoneyInput value={amount} onChange={onAmount} />
      </Field>
      <Field label="Planned month" required error={monthReason}>
        <MonthPicker value={month} onChange={onMonth} />
      </Field>
    </>
  );
}

// The workspace and notes, open at first when the item lives in a sandbox.
interface ItemAdvancedOptionsProps {
  sandboxId: string;
  onSandboxId: (value: string) => void;
  notes: string;
  onNotes: (value: string) => void;
  notesReason: string | null;
  sandboxes: readonly Sandbox[];
  editing: boolean;
}

// A saved item stays in the workspace it was added to (the update command
// never moves it), so the edit form shows the workspace without offering a
// change that would not be stored.
function ItemAdvancedOptions({ sandboxId, onSandboxId, notes, onNotes, notesReason, sandboxes, editing }: ItemAdvancedOptionsProps) {
  return (
    <AdvancedOptions defaultOpen={sandboxId !== '' || notesReason !== null}>
      <Field
        label="Workspace"
        hint={editing ? 'An item stays in the workspace it was added to.' : 'Live = included in forecast. Sandbox = speculative only.'}
      >
        <WorkspaceSelect value={sandboxId} onChange={onSandboxId} sandboxes={sandboxes} disabled={editing} />
      </Field>
      <Field label="Notes" error={notesReason}>
        <TextInput value={notes} onChange={onNotes} />
      </Field>
    </AdvancedOptions>
  );
}

export interface ItemFormProps {
  // The form's workspace and notes, and their setters.
  form: { sandbox_session_id: string; notes: string };
  set: (key: 'sandbox_session_id' | 'notes') => (value: string) => void;
  sandboxes: readonly Sandbox[];
  // The save the view makes of the form's body.
  save: () => Promise<void>;
  saveLabel: string;
  onCancel: () => void;
  // A field's reason stands: the save waits.
  blocked: boolean;
  editing: boolean;
  children: ReactNode;
}

export function ItemForm({ form, set, sandboxes, save, saveLabel, onCancel, blocked, editing, children }: ItemFormProps) {
  const { busy, error, submit } = useSubmit();
  const notesWhy = notesReason(form.notes);
  const stopped = blocked || notesWhy !== null;
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        if (!stopped) void submit(save);
      }}
    >
      {children}
      <ItemAdvancedOptions
        sandboxId={form.sandbox_session_id}
        onSandboxId={set('sandbox_session_id')}
        notes={form.notes}
        onNotes={set('notes')}
        notesReason={notesWhy}
        sandboxes={sandboxes}
        editing={editing}
      />
      <FormFooter error={error} busy={busy} disabled={stopped} saveLabel={saveLabel} onCancel={onCancel} />
    </form>
  );
}
