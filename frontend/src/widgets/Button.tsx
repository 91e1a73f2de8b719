import type { ReactNode } from 'react';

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
  title?: string;
  // The name for assistive technology when the label alone does not say
  // which item the button acts on ("Remove" in a list).
  ariaLabel?: string;
}

export function Button({
  children, onClick, variant = 'primary', size = 'md', disabled, icon, autoFocus, submit, title, ariaLabel,
}: ButtonProps) {
  return (
    <button
      type={submit ? 'submit' : 'button'}
      className={`btn btn-${variant} btn-${size}`}
      onClick={onClick}
      disabled={disabled}
      autoFocus={autoFocus}
      title={title}
      aria-label={ariaLabel}
    >
      {icon !== undefined && icon !== null && <span className="btn-icon" aria-hidden="true">{icon}</span>}
      {children}
    </button>
  );
}
