import type { ScheduleSource } from '../answers';
import { provenanceChip } from '../format/labels';

// The chip that says where a bill schedule entry came from.
export function ProvenanceChip({ source }: { source: ScheduleSource }) {
  const { tone, text } = provenanceChip(source);
  return <span className={`chip chip-${tone}`}>{text}</span>;
}
