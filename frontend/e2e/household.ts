// Large households for the long-list journeys and the speed measurements:
// the realistic household of `e2e/backend.ts` (12 accounts, 60 bills with the cards' payment bills, 8
// income streams ...) grown to `bills` bills of ordinary kinds, paid from
// the two checking accounts, some into the savings accounts, and a forecast
// running `years` years on from `today`'s year.
import type { Backend } from './backend';
import { seedRealistic } from './backend';

const FREQUENCIES = ['monthly', 'monthly', 'monthly', 'quarterly', 'annual', 'semiannual', 'bimonthly'];
const CATEGORIES = ['Housing', 'Utilities', 'Food', 'Transport', 'Insurance', 'Subscriptions', 'Personal', 'Family'];

// Requests in flight at once while seeding; writes wait for each other in
// the server, so this only saves the round trips.
const SEEDING_AT_ONCE = 8;

export async function seedLargeHousehold(api: Backend, today: string, bills: number, years: number): Promise<void> {
  const realistic = await seedRealistic(api, today);
  const checking = realistic.accounts['Everyday Checking'].id;
  const joint = realistic.accounts['Joint Checking'].id;
  const savings = [realistic.accounts['Emergency Savings'].id, realistic.accounts['Vacation Savings'].id];
  const [y, m] = today.split('-').map(Number);
  const startMonth = (i: number) => {
    const n = y * 12 + (m - 1) - 24 + (i % 36);
    return `${Math.floor(n / 12)}-${String((n % 12) + 1).padStart(2, '0')}-01`;
  };
  const extra = Math.max(0, bills - realistic.bills.length);
  let next = 0;
  const worker = async () => {
    for (let i = next++; i < extra; i = next++) {
      await api.createBill({
        label: `Bill ${String(i + 1).padStart(4, '0')}`,
        category: CATEGORIES[i % CATEGORIES.length],
        default_amount: 5 + ((i * 37) % 400) + (i % 100) / 100,
        frequency: FREQUENCIES[i % FREQUENCIES.length],
        start_month: startMonth(i),
        pay_from_account_id: i % 3 === 0 ? joint : checking,
        ...(i % 10 === 9 ? { pay_to_account_id: savings[i % 2] } : {}),
        ...(i % 13 === 0 ? { escalation_rate: 0.03 } : {}),
        sort_order: 100 + i,
      });
    }
  };
  await Promise.all(Array.from({ length: SEEDING_AT_ONCE }, worker));
  await api.patch('/settings', { projection_end_year: y + years });
}
