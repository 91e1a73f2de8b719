// Whether a frame has been painted since `ready` first held: a part drawn
// only then is built in tasks of its own (a transition, which React breaks
// into short pieces), after the frame that shows what stands around it.
// Drawn in one go at start-up, the sidebar, the Dashboard's tiles, chart
// and table held the page for one long task. Once true it stays true.
import { startTransition, useEffect, useState } from 'react';

export function usePainted(ready = true): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    if (!ready || painted) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => startTransition(() => setPainted(true)), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [ready, painted]);
  return painted;
}
