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
}

export function Button({
  children, onClick, variant = 'primary', size = 'md', disabled, icon, autoFocus, submit, title,
}: ButtonProps) {
  return (
    <button
      type={submit ? 'submit' : 'button'}
      className={`btn btn-${variant} btn-${size}`}
      onClick={onClick}
      disabled={disabled}
      autoFocus={autoFocus}
      title={title}
    >
      {icon !== undefined && icon !== null && <span className="btn-icon" aria-hidden="true">{icon}</span>}
      {children}
    </button>
  );
}
