// The projection the Dashboard's table shows. It follows a new projection
// once the chart showing it has been painted: on "All" its rows take longer
// to build and lay out than the chart, which is what the eye looks for
// first, and started at once their one long render would hold that frame
// back. Until then the table stays as it was.
import { startTransition, useEffect, useState } from 'react';
import type { Projection } from '../../answers';

export function useTableProjection(projection: Projection | null): Projection | null {
  const [tableProjection, setTableProjection] = useState(projection);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => startTransition(() => setTableProjection(projection)), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [projection]);
  return tableProjection;
}
