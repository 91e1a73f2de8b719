// The live milestones (none of a sandbox's), read once per showing; the chart
// marks them. A failed read marks none.
import { useEffect, useState } from 'react';
import { Api } from '../../api';
import type { Milestone } from '../../answers';

export function useLiveMilestones(): Milestone[] {
  const [milestones, setMilestones] = useState<Milestone[]>([]);
  useEffect(() => {
    let live = true;
    Api.listMilestones().then(
      (list) => {
        if (live && Array.isArray(list)) setMilestones(list.filter((m) => m.sandbox_session_id === null || m.sandbox_session_id === undefined));
      },
      () => undefined, // no markers
    );
    return () => {
      live = false;
    };
  }, []);
  return milestones;
}
