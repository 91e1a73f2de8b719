// The four forms of the sandbox editor. The income and expense forms share
// one layout (label, amount, frequency, months, then the advanced options);
// the income and expense stops share another (an item, a month).
import { useState, type FormEvent, type ReactNode } from 'react';
import type { Account, Id, SandboxBill, SandboxStream } from '../../answers';
import { Field, MoneyInput, Select, TextInput } from '../../widgets/form';
import { FormFooter } from '../../widgets/FormFooter';
import { useSubmit } from '../../widgets/useSubmit';
import { MonthPicker } from '../../widgets/MonthPicker';
import { AdvancedOptions } from '../../widgets/AdvancedOptions';
import { fromMonthInput } from '../../format/months';
import { shownReason } from '../../format/inputRules';
import { plainError } from '../../format/errors';
import {
  advancedInUse, billBody, billFormState, frequencyChoices, itemAccountOptions, itemBlocked, itemReasons, streamBody,
  streamFormState, type ItemFormState,
} from './forms';
import { stopHints } from './harvest';
import type { LayerWrites } from './useSandboxLayer';

interface ItemFormProps {
  initial: ItemFormState;
  // Creates or updates the item from the form's state.
  send: (state: ItemFormState) => Promise<unknown>;
  saveLabel: string;
  kind: 'stream' | 'bill';
  accounts: readonly Account[];
  accountLabel: string;
  labelPlaceholder: string;
  amountHint?: string;
  endHint: string;
  // The last advanced field: the yearly raise of income, the category of an expense.
  extraField: (extra: string, setExtra: (extra: string) => void, reason: string | null) => ReactNode;
  onSaved: () => void;
  onCancel: () => void;
}

// The form both item kinds have.
function ItemForm({
  initial, send, saveLabel, kind, accounts, accountLabel, labelPlaceholder, amountHint, endHint, extraField, onSaved,
  onCancel,
}: ItemFormProps) {
  const [state, setState] = useState(initial);
  const { busy, error, submit } = useSubmit();
  const set = (patch: Partial<ItemFormState>) => setState({ ...state, ...patch });
  const reasons = itemReasons(state, kind);
  const blocked = itemBlocked(reasons);
  const save = (e: FormEvent) => {
    e.preventDefault();
    if (!blocked) void submit(() => send(state), { done: onSaved });
  };
  return (
    <form onSubmit={save}>
      <Field label="Label" required error={shownReason(reasons.label, state.label, initial.label)}>
        <TextInput value={state.label} onChange={(label) => set({ label })} placeholder={labelPlaceholder} autoFocus />
      </Field>
      <Field label="Amount" required hint={amountHint} error={shownReason(reasons.amount, state.amount, initial.amount)}>
        <MoneyInput value={state.amount} onChange={(amount) => set({ amount })} />
      </Field>
      <Field label="Frequency">
        <Select
          value={state.frequency}
          onChange={(frequency) => set({ frequency })}
          options={frequencyChoices(kind, initial.frequency)}
        />
      </Field>
      <Field label="Start month" required>
        <MonthPicker value={state.start} onChange={(start) => set({ start })} />
      </Field>
      <AdvancedOptions defaultOpen={advancedInUse(state)}>
        <Field label="End month" hint={endHint} error={reasons.end}>
          <MonthPicker value={state.end} onChange={(end) => set({ end })} placeholder="End (optional)" />
        </Field>
        <Field label={accountLabel}>
          <Select
            value={state.account}
            onChange={(account) => set({ account })}
            options={itemAccountOptions(accounts)}
            placeholder="Default account"
          />
        </Field>
        {extraField(state.extra, (extra) => set({ extra }), reasons.extra)}
      </AdvancedOptions>
      <FormFooter error={error} busy={busy} disabled={blocked} saveLabel={saveLabel} onCancel={onCancel} />
    </form>
  );
}

export interface SandboxIncomeFormProps {
  writes: LayerWrites;
  stream: SandboxStream | null;
  accounts: readonly Account[];
  onSaved: () => void;
  onCancel: () => void;
}

export function SandboxIncomeForm({ writes, stream, accounts, onSaved, onCancel }: SandboxIncomeFormProps) {
  return (
    <ItemForm
      initial={streamFormState(stream)}
      send={(state) => writes.saveStream(stream?.id ?? null, streamBody(state))}
      saveLabel={stream ? 'Save changes' : 'Add stream'}
      kind="stream"
      accounts={accounts}
      accountLabel="Deposit account"
      labelPlaceholder="Pension, Social Security…"
      amountHint="Per-payment amount — twice-a-month and weekly totals are calculated automatically"
      endHint="Leave blank for ongoing income"
      extraField={(extra, setExtra, reason) => (
        <Field label="Annual COLA %" hint="e.g. 1.8 for 1.8% per year" error={reason}>
          <MoneyInput kind="percent" value={extra} onChange={setExtra} placeholder="0" />
        </Field>
      )}
      onSaved={onSaved}
      onCancel={onCancel}
    />
  );
}

export interface SandboxExpenseFormProps {
  writes: LayerWrites;
  bill: SandboxBill | null;
  accounts: readonly Account[];
  onSaved: () => void;
  onCancel: () => void;
}

export function SandboxExpenseForm({ writes, bill, accounts, onSaved, onCancel }: SandboxExpenseFormProps) {
  return (
    <ItemForm
      initial={billFormState(bill)}
      send={(state) => writes.saveBill(bill?.id ?? null, billBody(state))}
      saveLabel={bill ? 'Save changes' : 'Add expense'}
      kind="bill"
      accounts={accounts}
      accountLabel="Pay from account"
      labelPlaceholder="Medicare premium, HOA…"
      endHint="Leave blank for ongoing expense"
      extraField={(extra, setExtra, reason) => (
        <Field label="Category" error={reason}>
          <TextInput value={extra} onChange={setExtra} placeholder="Optional" />
        </Field>
      )}
      onSaved={onSaved}
      onCancel={onCancel}
    />
  );
}

// A stop of a live item from a month on: chosen from the live items when
// adding, fixed when editing (saving again replaces the item's stop).
interface StopFormProps {
  items: readonly { id: Id; label: string }[];
  // The item of the stop being edited, with its month ("YYYY-MM").
  editing: { id: Id; label: string; month: string } | null;
  itemLabel: string;
  placeholder: string;
  hint: string;
  addLabel: string;
  save: (itemId: Id, month: string) => Promise<unknown>;
  onSaved: () => void;
  onCancel: () => void;
}

function StopForm({ items, editing, itemLabel, placeholder, hint, addLabel, save, onSaved, onCancel }: StopFormProps) {
  const [itemId, setItemId] = useState(editing ? String(editing.id) : '');
  const [month, setMonth] = useState(editing?.month ?? '');
  const { busy, error, setError, submit } = useSubmit();
  // A refused save keeps the panel open with its button disabled and says
  // why; only "Cancel" leaves it.
  const [failed, setFailed] = useState(false);
  const send = (e: FormEvent) => {
    e.preventDefault();
    if (failed || itemId === '' || month === '') return;
    void submit(() => save(Number(itemId), fromMonthInput(month)!), {
      done: onSaved,
      failed: (e) => {
        setFailed(true);
        setError(plainError(e));
      },
    });
  };
  return (
    <form onSubmit={send}>
      <Field label={itemLabel}>
        {editing ? (
          <div className="input harvest-readonly">{editing.label}</div>
        ) : (
          <Select
            value={itemId}
            onChange={setItemId}
            options={items.map((i) => ({ value: i.id, label: i.label }))}
            placeholder={placeholder}
          />
        )}
      </Field>
      <Field label="Stop from month" required hint={hint}>
        <MonthPicker value={month} onChange={setMonth} />
      </Field>
      <FormFooter
        error={error}
        busy={busy}
        disabled={failed || itemId === '' || month === ''}
        saveLabel={editing ? 'Save changes' : addLabel}
        onCancel={onCancel}
      />
    </form>
  );
}

export interface StopFormPublicProps {
  writes: LayerWrites;
  items: readonly { id: Id; label: string }[];
  editing: { id: Id; label: string; month: string } | null;
  onSaved: () => void;
  onCancel: () => void;
}

export function IncomeCutoffForm({ writes, ...rest }: StopFormPublicProps) {
  return (
    <StopForm
      {...rest}
      itemLabel="Income stream"
      placeholder="Select income stream…"
      hint={stopHints.income}
      addLabel="Add cutoff"
      save={writes.stopStream}
    />
  );
}

export function BillStopForm({ writes, ...rest }: StopFormPublicProps) {
  return (
    <StopForm
      {...rest}
      itemLabel="Expense"
      placeholder="Select expense…"
      hint={stopHints.expense}
      addLabel="Add stop"
      save={writes.stopBill}
    />
  );
}
