import { useContext, type ReactNode } from 'react';
import { NothingChanged } from './unsaved';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'danger';

export interface ButtonProps {
  children?: ReactNode;
  onClick?: () => void;
  variant?: ButtonVariant;
  size?: 'md' | 'sm';
  disabled?: boolean;
  icon?: ReactNode;
  autoFocus?: boolean;
  submit?: boolean;
  // The button stores the panel's fields (a submit does too): in a panel
  // where nothing differs from what is stored it cannot be pressed.
  saves?: boolean;
  title?: string;
  // The name for assistive technology when the label alone does not say
  // which item the button acts on ("Remove" in a list).
  ariaLabel?: string;
}

export function Button({
  children, onClick, variant = 'primary', size = 'md', disabled, icon, autoFocus, submit, saves, title, ariaLabel,
}: ButtonProps) {
  const nothing = useContext(NothingChanged) && (submit === true || saves === true);
  return (
    <button
      type={submit ? 'submit' : 'button'}
      className={`btn btn-${variant} btn-${size}`}
      onClick={onClick}
      disabled={disabled || nothing}
      data-saves={submit === true || saves === true ? '' : undefined}
      autoFocus={autoFocus}
      title={title}
      aria-label={ariaLabel}
    >
      {icon !== undefined && icon !== null && <span className="btn-icon" aria-hidden="true">{icon}</span>}
      {children}
    </button>
  );
}
