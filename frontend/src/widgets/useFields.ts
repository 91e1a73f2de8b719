// A form's fields as one object of values, and a setter per field.
import { useState } from 'react';

export function useFields<T extends object>(initial: () => T) {
  const [fields, setFields] = useState<T>(initial);
  const set = <K extends keyof T>(key: K) => (value: T[K]) => setFields((f) => ({ ...f, [key]: value }));
  return { fields, setFields, set };
}
