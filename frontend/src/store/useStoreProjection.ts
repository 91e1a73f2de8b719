// The store's forecast: asked for with the keys every view of it needs, kept
// from the newest request only, drawn first from its first span while the
// page holds none, and asked again only when it may be out of date.
import { useCallback, useRef, type Dispatch } from 'react';
import { settledWrites } from '../api';
import { ownMessage } from '../format/errors';
import { currentMonthKey, shiftMonthKey } from '../format/months';
import type { AppAction, AppState, Settings, StoreApi } from './appState';

// What the store asks `project` for besides a view's own keys. Of the bills'
// amounts only those paying into a credit card or a line of credit: they are
// the only ones a view reads from the store's forecast (a card's payment in
// the Dashboard's tiles and table, a computed payment in Bills and Cash Flow,
// a paid-off card's last payment in Cash Flow), and at a thousand bills the
// others are nearly all of the answer.
const storeRequest = { bills_applied: 'debt_payments' } as const;

// A forecast longer than this is first asked for this far too: its answer
// comes and is drawn well before the whole horizon's, and its months are the
// same months of the same forecast.
const FIRST_SPAN_MONTHS = 24;

// The last month of the first span, when the horizon runs past it.
function firstSpanEnd(settings: Settings | null, req: Record<string, unknown>): string | null {
  if (req.start_month != null || req.end_month != null || req.sandbox_id != null) return null;
  const endYear = settings?.projection_end_year;
  if (typeof endYear !== 'number') return null;
  const end = shiftMonthKey(currentMonthKey(), FIRST_SPAN_MONTHS);
  return end < `${endYear}-01-01` ? end : null;
}

// When a projection was asked: the writes settled by then and the month.
interface ProjectionMark {
  writes: number | null;
  month: string;
}

export function useStoreProjection(api: StoreApi, state: AppState, dispatch: Dispatch<AppAction>) {
  // The server answers on several threads, so an older request can be
  // answered after a newer one; only the newest request's answer is kept, or
  // a forecast from before a change would overwrite the one after it.
  const projectionRun = useRef(0);
  const latestMark = useRef<ProjectionMark | null>(null);
  const held = useRef({ projection: state.projection, settings: state.settings });
  held.current = { projection: state.projection, settings: state.settings };
  const runProjection = useCallback(
    async (req: Record<string, unknown> = {}) => {
      const run = ++projectionRun.current;
      const mark = { writes: settledWrites(), month: currentMonthKey() };
      latestMark.current = mark;
      dispatch({ type: 'SET_PROJECTING' });
      const whole = api.runProjection({ ...storeRequest, ...req });
      let answered = false;
      // Nothing drawn yet: the first span is drawn while the rest comes.
      const firstEnd = held.current.projection ? null : firstSpanEnd(held.current.settings, req);
      if (firstEnd) {
        api.runProjection({ ...storeRequest, ...req, end_month: firstEnd }).then(
          (projection) => {
            if (run === projectionRun.current && !answered) dispatch({ type: 'SET_FIRST_PROJECTION', projection });
          },
          () => undefined, // the whole forecast's answer tells
        );
      }
      try {
        const projection = await whole;
        answered = true;
        if (run === projectionRun.current) dispatch({ type: 'SET_PROJECTION', projection });
      } catch (error) {
        answered = true;
        if (run === projectionRun.current) {
          if (latestMark.current === mark) latestMark.current = null;
          dispatch({ type: 'SET_PROJECTION_ERROR', message: ownMessage(error) });
        }
      }
    },
    [api],
  );

  const ensureProjection = useCallback(async () => {
    const mark = latestMark.current;
    const writes = settledWrites();
    if (mark && writes !== null && mark.writes === writes && mark.month === currentMonthKey()) return;
    await runProjection({});
  }, [runProjection]);

  return { runProjection, ensureProjection };
}
