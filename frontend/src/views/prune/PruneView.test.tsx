// @vitest-environment jsdom
// What a key in the budget writes into the page: only what it changes on
// screen (the field's hint or reason, its error mark, Preview's state), and
// nothing at all when it changes none of them; the view itself is not drawn
// again for a key.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Api } from '../../api';
import type { StrategyPlan } from '../../answers';
import { AppContext, type AppContextValue } from '../../store/AppProvider';
import { makeAccount, makeBill } from '../../testing/rows';
import { PruneView } from './PruneView';

const views = vi.hoisted(() => ({ drawn: 0 }));
vi.mock('./usePrunePlan', async (importOriginal) => {
  const original = await importOriginal<typeof import('./usePrunePlan')>();
  return {
    usePrunePlan: () => {
      views.drawn++;
      return original.usePrunePlan();
    },
  };
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const cards = [
  makeAccount({ id: 11, name: 'Visa', type: 'credit_card', cc_payment_type: 'minimum', current_balance: 900 }),
  makeAccount({ id: 12, name: 'Store card', type: 'credit_card', cc_payment_type: 'minimum', current_balance: 300 }),
];
const bills = cards.map((c) => ({ ...makeBill({ id: c.id + 100, pay_to_account_id: c.id }), is_payment_bill: true }));

// Each card's minimum is 25, so the field takes 50 and more; blank is taken too.
function plan(order: readonly unknown[], budget?: number | null): StrategyPlan {
  return {
    attack_order: order.map((id) => ({
      acct_id: Number(id), name: `Card ${id}`, balance: 100, min_payment: 25, apr: null, payoff_month: '2030-01-01',
    })),
    debt_free_month: '2030-01-01',
    total_interest: 0,
    monthly_budget: budget ?? 50,
    schedule_entries: [],
  };
}

beforeEach(() => {
  vi.spyOn(Api, 'previewStrategy').mockImplementation(async (body) => plan(body.attack_order, body.monthly_budget));
  vi.spyOn(Api, 'getStrategyConfig').mockResolvedValue(null);
  vi.spyOn(Api, 'getAllBillSchedules').mockResolvedValue([]);
});

// One mutation as "kind target": the element's tag and classes, "@attribute"
// for an attribute, "text" for a text node's data.
function described(record: MutationRecord): string {
  const node = record.target;
  const el = node instanceof Element ? node : node.parentElement!;
  const target = `${el.tagName.toLowerCase()}${el.classList.length > 0 ? `.${[...el.classList].join('.')}` : ''}`;
  if (record.type === 'attributes') return `${target} @${record.attributeName}`;
  if (record.type === 'characterData') return `${target} text`;
  return `${target} children`;
}

// The view with the default budget in the field and its recommendation shown.
async function mount() {
  const store = { accounts: cards, bills, projection: null, projecting: false, notify: vi.fn() } as unknown as AppContextValue;
  const { container } = render(
    <AppContext.Provider value={store}>
      <PruneView />
    </AppContext.Provider>,
  );
  const field = await screen.findByDisplayValue('50');
  // The recommendation waits for a pause in typing.
  await screen.findByText('Visa', { selector: '.prune-recommended .prune-card-name' }, { timeout: 2000 });
  return { container, field };
}

describe('a key in the budget', () => {
  it('writes into the page only what it changes on screen, and never draws the view again', async () => {
    const { container, field } = await mount();
    const preview = screen.getByRole('button', { name: 'Preview' });
    const observer = new MutationObserver(() => undefined);
    observer.observe(container, { subtree: true, childList: true, attributes: true, characterData: true });
    const drawnBefore = views.drawn;

    const refusedText = 'Enter at least $50.00, the cards\' combined minimum payments';
    const blankText = 'Left empty, the plan pays the cards\' minimum payments, $50.00 a month';
    const takenText = 'Total you can put toward all cards combined';
    // From a hint to a reason or back: the field's error mark, the message's class and text, Preview.
    const toReason = ['div.field @class', 'div.field-error @class', 'div.field-error text', 'button.btn.btn-secondary.btn-md @disabled'];
    const toHint = ['div.field @class', 'div.field-hint @class', 'div.field-hint text', 'button.btn.btn-secondary.btn-md @disabled'];
    const cases: { text: string; shows: string; refused: boolean; writes: string[] }[] = [
      { text: '500', shows: takenText, refused: false, writes: [] },
      { text: '5', shows: refusedText, refused: true, writes: toReason },
      { text: '4', shows: refusedText, refused: true, writes: [] },
      { text: '', shows: blankText, refused: false, writes: toHint },
      { text: '2', shows: refusedText, refused: true, writes: toReason },
      { text: '2x', shows: 'Enter an amount such as 120 or 45.50', refused: true, writes: ['div.field-error text'] },
      { text: '250', shows: takenText, refused: false, writes: toHint },
      { text: '2500', shows: takenText, refused: false, writes: [] },
    ];
    for (const { text, shows, refused, writes } of cases) {
      act(() => {
        fireEvent.change(field, { target: { value: text } });
      });
      const seen = observer.takeRecords().map(described).map((d) => d.replace(/^div\.field\.field-has-error/, 'div.field'));
      expect({ text, writes: seen.sort() }).toEqual({ text, writes: [...writes].sort() });
      expect(field).toHaveProperty('value', text);
      expect(screen.getByText(shows)).toBeTruthy();
      expect(preview).toHaveProperty('disabled', refused);
    }
    expect(views.drawn).toBe(drawnBefore);
    observer.disconnect();
  });

  it('drops a preview shown, or one still on its way', async () => {
    const { field } = await mount();
    const timeline = () => screen.queryByRole('region', { name: 'Payoff timeline' });
    fireEvent.click(screen.getByRole('button', { name: 'Preview' }));
    await screen.findByRole('region', { name: 'Payoff timeline' });
    fireEvent.change(field, { target: { value: '60' } });
    expect(timeline()).toBeNull();

    // A preview answered but not yet drawn when the key comes.
    let answer = (_plan: StrategyPlan) => undefined as void;
    vi.mocked(Api.previewStrategy).mockImplementationOnce(() => new Promise((resolve) => { answer = resolve; }));
    fireEvent.click(screen.getByRole('button', { name: 'Preview' }));
    await act(async () => {
      answer(plan([12, 11], 60));
      for (let i = 0; i < 5; i++) await Promise.resolve();
      fireEvent.change(field, { target: { value: '70' } });
    });
    expect(Api.previewStrategy).toHaveBeenLastCalledWith({ attack_order: [12, 11], monthly_budget: 60 });
    expect(timeline()).toBeNull();
  });
});
