// The months the Harvest chart shows: its range, kept in local storage, and
// the pan offset within the live forecast's months.
import { useState } from 'react';
import { clampOffset, maxPanOffset, pannedOffset, rangeText, readRangeText, type Range } from '../../chart/range';
import { readStorage, writeStorage } from '../../storage';
import { DEFAULT_RANGE, RANGE_KEY } from './harvest';

export function useHarvestRange(liveCount: number) {
  const [range, setRange] = useState<Range>(() => readRangeText(readStorage(RANGE_KEY), DEFAULT_RANGE));
  const [offset, setOffset] = useState(0);
  const shownOffset = clampOffset(offset, liveCount, range);

  const chooseRange = (months: Range) => {
    writeStorage(RANGE_KEY, rangeText(months));
    setRange(months);
    setOffset(0);
  };
  const pan = (direction: -1 | 1) => setOffset(pannedOffset(shownOffset, direction, liveCount, range));

  return {
    range, shownOffset, chooseRange, pan,
    panLeftDisabled: shownOffset <= 0,
    panRightDisabled: shownOffset >= maxPanOffset(liveCount, range),
  };
}
