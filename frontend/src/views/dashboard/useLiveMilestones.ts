// The live milestones (none of a sandbox's), read at each showing; the chart
// marks them. A failed read marks none.
import { Api } from '../../api';
import type { Milestone } from '../../answers';
import { keptSlot, useKeptRead } from '../../store/keptRead';

const milestonesRead = keptSlot<Milestone[]>();
const none: Milestone[] = [];
const live = (list: Milestone[]) => list.filter((m) => m.sandbox_session_id === null || m.sandbox_session_id === undefined);

export function useLiveMilestones(): Milestone[] {
  return useKeptRead(
    milestonesRead,
    '',
    async () => {
      const list = await Api.listMilestones();
      return Array.isArray(list) ? list : undefined;
    },
    live,
    none,
    [],
  );
}
