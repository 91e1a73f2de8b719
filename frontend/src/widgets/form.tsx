// Form controls. Values travel as texts (numeric inputs included), exactly
// as typed: a half-typed amount survives until the form's rule
// (format/inputRules) reads it or says why it cannot be read, and nothing
// typed is dropped on the way, so "4,85" is refused instead of read as 485.
import { createContext, useId, type ReactNode } from 'react';
import type { Account } from '../answers';
import type { NumericKind } from '../format/money';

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

export function TextInput({ value, onChange, placeholder, type = 'text', disabled, autoFocus, onKeyDown }: TextInputProps) {
  return (
    <input
      className="input"
      type={type}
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
  return (
    <input
      className="input mono"
      type="text"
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

export function Select({ value, onChange, options, placeholder, disabled }: SelectProps) {
  return (
    <select className="input select" value={value ?? ''} disabled={disabled} onChange={(e) => onChange(e.target.value)}>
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
  return (
    <span className="toggle">
      <input
        id={id}
        type="checkbox"
        className="toggle-input"
        checked={checked === true || checked === 1}
        disabled={disabled}
        onChange={(e) => onChange(e.target.checked ? 1 : 0)}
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
