// The data of Cash Flow's month: its checklist (`this_month`) and the bills'
// schedule entries, which mark the amounts a schedule sets. A month chosen
// shows the spinner until its checklist answers; a reload after a write
// keeps what is shown meanwhile and reads the schedule entries again (they
// change only with a write, never with the month).
import { useCallback, useEffect, useRef, useState } from 'react';
import { Api } from '../../api';
import type { Id, ScheduleEntry, ThisMonth } from '../../answers';
import { groupSchedules } from '../../cards/schedule';

export interface MonthChecklist {
  data: ThisMonth | null;
  schedules: ReadonlyMap<Id, ScheduleEntry[]>;
  loading: boolean;
  failed: boolean;
  // Reads the month shown and the schedule entries again after a write.
  reload(): Promise<void>;
}

const noSchedules: ReadonlyMap<Id, ScheduleEntry[]> = new Map();

export function useMonthChecklist(monthKey: string): MonthChecklist {
  const [data, setData] = useState<ThisMonth | null>(null);
  const [schedules, setSchedules] = useState(noSchedules);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);

  // Only the answers of the latest load count, so a quick run of month steps
  // ends on the month last chosen.
  const loadRun = useRef(0);
  const scheduleRun = useRef(0);
  const monthRef = useRef(monthKey);
  monthRef.current = monthKey;
  // A spinner is showing: whichever load answers last ends it, silent or not.
  const spinning = useRef(false);

  const loadSchedules = useCallback(async () => {
    const run = ++scheduleRun.current;
    try {
      const entries = await Api.getAllBillSchedules();
      if (run === scheduleRun.current) setSchedules(groupSchedules(entries));
    } catch {
      if (run === scheduleRun.current) setSchedules(noSchedules);
    }
  }, []);

  // Resolves true once the latest load has its month's answer.
  const loadMonth = useCallback(async (key: string, silent: boolean) => {
    const run = ++loadRun.current;
    if (!silent) {
      spinning.current = true;
      setLoading(true);
      setFailed(false);
    }
    try {
      const answer = await Api.getThisMonth(key);
      if (run !== loadRun.current) return false;
      spinning.current = false;
      setData(answer);
      setFailed(false);
      setLoading(false);
      return true;
    } catch {
      if (run !== loadRun.current) return false;
      // A silent reload keeps what is shown.
      if (!silent || spinning.current) {
        spinning.current = false;
        setData(null);
        setFailed(true);
        setLoading(false);
      }
      return false;
    }
  }, []);

  const reload = useCallback(async () => {
    if (await loadMonth(monthRef.current, true)) await loadSchedules();
  }, [loadMonth, loadSchedules]);

  const scheduled = useRef(false);
  useEffect(() => {
    void loadMonth(monthKey, false).then((answered) => {
      if (answered && !scheduled.current) {
        scheduled.current = true;
        void loadSchedules();
      }
    });
  }, [loadMonth, loadSchedules, monthKey]);

  return { data, schedules, loading, failed, reload };
}
