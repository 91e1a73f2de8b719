// The account a card or credit line is paid from, in the account forms.
import { Field, Select, type SelectOption } from '../../widgets/form';

export interface PayingAccountFieldProps {
  label?: string;
  hint?: string;
  // Marked as required where the form cannot be sent without it.
  required?: boolean;
  value: string;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
}

export function PayingAccountField({
  label = 'Pay from',
  hint = 'Which account this payment comes out of — leave blank to use your default account',
  value, options, onChange, required,
}: PayingAccountFieldProps) {
  return (
    <Field label={label} hint={hint} required={required}>
      <Select value={value} options={options} placeholder="Select account…" onChange={onChange} />
    </Field>
  );
}
