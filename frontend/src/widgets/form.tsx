// Form controls. Values travel as texts (numeric inputs included), exactly
// as typed: a half-typed amount survives until the form's rule
// (format/inputRules) reads it or says why it cannot be read, and nothing
// typed is dropped on the way, so "4,85" is refused instead of read as 485.
import { createContext, useContext, useId, type ReactNode } from 'react';
import type { Account } from '../answers';
import type { NumericKind } from '../format/money';
import { FieldsLocked } from './unsaved';

export interface FieldProps {
  label: ReactNode;
  required?: boolean;
  hint?: ReactNode;
  error?: ReactNode;
  children: ReactNode;
}

// The id of the enclosing field's label text, for a control that is named
// by it rather than by the whole <label> (whose text would take in a
// pop-up's contents).
export const FieldLabelId = createContext<string | undefined>(undefined);

export function Field({ label, required, hint, error, children }: FieldProps) {
  const hasError = error !== undefined && error !== null && error !== '' && error !== false;
  const labelId = useId();
  return (
    <div className={`field${hasError ? ' field-has-error' : ''}`}>
      <label className="field-label">
        <span className="field-label-text" id={labelId}>
          {label}
          {required && <span className="field-required"> *</span>}
        </span>
        <FieldLabelId.Provider value={labelId}>{children}</FieldLabelId.Provider>
      </label>
      {hasError ? <div className="field-error">{error}</div> : hint ? <div className="field-hint">{hint}</div> : null}
    </div>
  );
}

export interface TextInputProps {
  value: string | null | undefined;
  onChange: (value: string) => void;
  placeholder?: string;
  type?: string;
  disabled?: boolean;
  autoFocus?: boolean;
  onKeyDown?: (event: React.KeyboardEvent<HTMLInputElement>) => void;
}

// While its form's save runs a field is read-only (FieldsLocked): what would
// be typed meanwhile could not be sent with it.
export function TextInput({ value, onChange, placeholder, type = 'text', disabled, autoFocus, onKeyDown }: TextInputProps) {
  const locked = useContext(FieldsLocked);
  return (
    <input
      className="input"
      type={type}
      readOnly={locked}
      value={value ?? ''}
      placeholder={placeholder}
      disabled={disabled}
      autoFocus={autoFocus}
      onKeyDown={onKeyDown}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

export interface MoneyInputProps extends Omit<TextInputProps, 'type'> {
  kind?: NumericKind;
}

export function MoneyInput({ value, onChange, kind = 'money', placeholder, disabled, autoFocus, onKeyDown }: MoneyInputProps) {
  const locked = useContext(FieldsLocked);
  return (
    <input
      className="input mono"
      type="text"
      readOnly={locked}
      inputMode={kind === 'integer' ? 'numeric' : 'decimal'}
      value={value ?? ''}
      placeholder={placeholder}
      disabled={disabled}
      autoFocus={autoFocus}
      onKeyDown={onKeyDown}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

export interface SelectOption {
  value: string | number;
  label: string;
}

export interface SelectProps {
  value: string | number | null | undefined;
  onChange: (value: string) => void;
  options: readonly SelectOption[];
  placeholder?: string;
  disabled?: boolean;
}

// A locked select or switch keeps its focus and its value: the change is
// not passed on, so the controlled control shows the value again.
export function Select({ value, onChange, options, placeholder, disabled }: SelectProps) {
  const locked = useContext(FieldsLocked);
  return (
    <select
      className="input select"
      value={value ?? ''}
      disabled={disabled}
      aria-readonly={locked || undefined}
      onChange={(e) => {
        if (!locked) onChange(e.target.value);
      }}
    >
      {placeholder !== undefined && <option value="">{placeholder}</option>}
      {options.map((o) => (
        <option key={o.value} value={o.value}>{o.label}</option>
      ))}
    </select>
  );
}

export interface ToggleProps {
  checked: boolean | number | null | undefined;
  onChange: (value: 0 | 1) => void;
  label?: ReactNode;
  disabled?: boolean;
}

// A check box drawn as a switch; it reports 1 or 0, as the stored flags are.
export function Toggle({ checked, onChange, label, disabled }: ToggleProps) {
  const id = useId();
  const locked = useContext(FieldsLocked);
  return (
    <span className="toggle">
      <input
        id={id}
        type="checkbox"
        className="toggle-input"
        checked={checked === true || checked === 1}
        disabled={disabled}
        aria-readonly={locked || undefined}
        onChange={(e) => {
          if (!locked) onChange(e.target.checked ? 1 : 0);
        }}
      />
      <label htmlFor={id} className="toggle-track" aria-hidden="true"><span className="toggle-thumb" /></label>
      {label !== undefined && <label htmlFor={id} className="toggle-label">{label}</label>}
    </span>
  );
}

// The entries of an account select: each account by name, its id the value.
export function accountOptions(accounts: readonly Pick<Account, 'id' | 'name'>[]): SelectOption[] {
  return accounts.map((a) => ({ value: a.id, label: a.name }));
}
