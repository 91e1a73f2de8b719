// The months the Dashboard's chart shows: its range (kept in local storage),
// the pan offset within it and a zoom window dragged over it.
import { useCallback, useState } from 'react';
import type { ZoomWindow } from '../../chart/ProjectionChart';
import { pannedOffset, panStep, rangeText, readRangeText } from '../../chart/range';
import { prefKeys, readPref, writePref } from './prefs';
import { DEFAULT_RANGE, panDisabled, pannedZoom } from './series';

export function useChartWindow(referenceMonths: readonly string[]) {
  const [range, setRange] = useState(() => readRangeText(readPref(prefKeys.range), DEFAULT_RANGE));
  const [offset, setOffset] = useState(0);
  const [zoom, setZoom] = useState<ZoomWindow | null>(null);

  const chooseRange = (months: number | null) => {
    writePref(prefKeys.range, rangeText(months));
    setRange(months);
    setOffset(0);
    setZoom(null);
  };
  const clearableZoom = useCallback((z: ZoomWindow | null) => setZoom(z), []);
  const panBy = (direction: -1 | 1) => {
    if (zoom) setZoom(pannedZoom(zoom, direction, panStep(range), referenceMonths));
    else setOffset((o) => pannedOffset(o, direction, referenceMonths.length, range));
  };

  const pan = { zoom, offset, range, months: referenceMonths };
  return { range, offset, zoom, pan, disabled: panDisabled(pan), chooseRange, setZoom: clearableZoom, panBy };
}
