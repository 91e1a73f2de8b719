// The live milestones (none of a sandbox's), read at each showing; the chart
// marks them. A failed read marks none.
import { Api } from '../../api';
import type { Milestone } from '../../answers';
import { keptSlot, listRead, useKeptRead } from '../../store/keptRead';

const milestonesRead = keptSlot<Milestone[]>();
const none: Milestone[] = [];
const live = (list: Milestone[]) => list.filter((m) => m.sandbox_session_id === null || m.sandbox_session_id === undefined);

export function useLiveMilestones(): Milestone[] {
  return useKeptRead(milestonesRead, '', listRead(Api.listMilestones), live, none, []);
}
