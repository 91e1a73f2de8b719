// The answers' types (src/answers.ts) held to the real answers: every
// command the page's `Api` sends is called once against `tillora-server` on
// a realistic household, and each answer is written out as a value of the
// type its `Api` method declares and given to the type checker. A field the
// type lacks or misses, a field of another kind, or a null where the type
// has none fails, named with its path.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Api, HTTP_BASE } from '../src/api';
import { Backend, seedRealistic, type RealisticData } from './backend';
import { Server } from './server';

type Methods = typeof Api;
type Name = keyof Methods;
type Answer<K extends Name> = Awaited<ReturnType<Methods[K]>>;

const today = '2027-03-15';
const frontend = path.resolve(__dirname, '..');

let home: string;
let server: Server | undefined;
let seeded: RealisticData;
const realFetch = globalThis.fetch;

beforeAll(async () => {
  home = mkdtempSync(path.join(tmpdir(), 'tillora-answers-'));
  server = await Server.start(path.join(home, 'tillora.db'), { today });
  seeded = await seedRealistic(new Backend(server), today);
  const port = server.port;
  // The page's own requests, sent to this server instead of the page's origin.
  globalThis.fetch = (input, init) => realFetch(String(input).replace(HTTP_BASE, `http://127.0.0.1:${port}`), init);
});

afterAll(async () => {
  globalThis.fetch = realFetch;
  await server?.stop();
  rmSync(home, { recursive: true, force: true });
});

// Every command once, in an order where each finds what it needs: reads,
// then creates, then updates, then deletes. Each answer is kept by method.
async function answerEveryCommand(): Promise<Partial<Record<Name, unknown>>> {
  const got: Partial<Record<Name, unknown>> = {};
  const keep = async <K extends Name>(name: K, answer: Promise<Answer<K>>): Promise<Answer<K>> => {
    const value = await answer;
    got[name] = value;
    return value;
  };
  const acct = (name: string) => seeded.accounts[name].id;
  const checking = acct('Everyday Checking');
  const mastercard = acct('Mastercard');
  const storeCard = acct('Store Card');
  const envelope = seeded.bills.find((b) => b.is_envelope === 1)!;
  const rent = seeded.bills.find((b) => b.is_envelope === 0 && b.is_auto_generated === 0 && b.pay_to_account_id === null)!;
  const stream = seeded.streams[0];

  await keep('getSettings', Api.getSettings());
  await keep('listAccounts', Api.listAccounts());
  const scenarios = await keep('listScenarios', Api.listScenarios());
  await keep('listAllIncomeStreams', Api.listAllIncomeStreams());
  await keep('listIncomeStreams', Api.listIncomeStreams(scenarios[0].id));
  await keep('listBills', Api.listBills());
  await keep('getAllBillSchedules', Api.getAllBillSchedules());
  await keep('listOneTimeIncome', Api.listOneTimeIncome());
  await keep('listOneTimeExpenses', Api.listOneTimeExpenses());
  await keep('listOneTimeTransfers', Api.listOneTimeTransfers());
  await keep('listMilestones', Api.listMilestones());
  await keep('runProjection', Api.runProjection({ start_month: '2027-03-01', end_month: '2027-05-01' }));
  await keep('getThisMonth', Api.getThisMonth('2027-03-01'));
  await keep('getStatementWindow', Api.getStatementWindow(acct('Visa Rewards')));
  await keep('getStrategyConfig', Api.getStrategyConfig());

  // Settings and accounts.
  await keep('updateSettings', Api.updateSettings({ birth_year: 1980 }));
  const account = await keep('createAccount', Api.createAccount({ name: 'Contract Savings', type: 'savings', current_balance: 100 }));
  await keep('updateAccount', Api.updateAccount(account.id, { name: 'Contract Savings 2' }));
  await keep('updateBalance', Api.updateBalance(account.id, { current_balance: 150 }));
  await keep('setStatementWindow', Api.setStatementWindow(acct('Visa Rewards'), { m1_amount: 300 }));
  await keep('ccSetMode', Api.ccSetMode(storeCard, { mode: 'minimum' }));

  // Scenarios, streams and their adjustments and switches.
  const scenario = await keep('createScenario', Api.createScenario({ name: 'Contract plan' }));
  await keep('updateScenario', Api.updateScenario(scenario.id, { name: 'Contract plan 2' }));
  const newStream = await keep('createIncomeStream', Api.createIncomeStream({
    scenario_id: scenarios[0].id, label: 'Contract pay', amount: 1000, start_month: '2027-04-01', frequency: 'monthly',
  }));
  await keep('updateIncomeStream', Api.updateIncomeStream(newStream.id, { label: 'Contract pay 2' }));
  const adjustment = await keep('createAdjustment', Api.createAdjustment({
    income_stream_id: newStream.id, effective_month: '2027-06-01', new_amount: 1100,
  }));
  await keep('listAdjustments', Api.listAdjustments(newStream.id));
  await keep('updateAdjustment', Api.updateAdjustment(adjustment.id, { new_amount: 1200 }));
  const switched = await keep('createSwitch', Api.createSwitch({ to_scenario_id: scenario.id, switch_month: '2030-01-01' }));
  await keep('listSwitches', Api.listSwitches());
  await keep('updateSwitch', Api.updateSwitch(switched.id, { switch_month: '2031-01-01' }));

  // Bills, their months, spending and schedules.
  const bill = await keep('createBill', Api.createBill({
    label: 'Contract bill', default_amount: 40, start_month: '2027-01-01', frequency: 'monthly', pay_from_account_id: checking,
  }));
  await keep('updateBill', Api.updateBill(bill.id, { label: 'Contract bill 2' }));
  await keep('toggleBillLock', Api.toggleBillLock(bill.id));
  const spent = await keep('createSpending', Api.createSpending(envelope.id, { month: '2027-03-01', amount: 12.5 }));
  await keep('listSpending', Api.listSpending(envelope.id, '2027-03-01'));
  await keep('upsertOverride', Api.upsertOverride(rent.id, 7, { amount: 99 }));
  await keep('listOverrides', Api.listOverrides(rent.id));
  const entry = await keep('createScheduleEntry', Api.createScheduleEntry({ bill_id: bill.id, effective_month: '2027-09-01', amount: 45 }));
  await keep('setMonthOverride', Api.setMonthOverride({ bill_id: bill.id, effective_month: '2027-05-01', amount: 41 }));
  await keep('updateScheduleEntry', Api.updateScheduleEntry(entry.id, { amount: 46 }));
  await keep('markComplete', Api.markComplete('bill', bill.id, '2027-03-01'));

  // One-time items and milestones.
  const income = await keep('createOneTimeIncome', Api.createOneTimeIncome({ label: 'Contract gift', amount: 50, planned_month: '2027-06-01' }));
  await keep('updateOneTimeIncome', Api.updateOneTimeIncome(income.id, { amount: 55 }));
  const expense = await keep('createOneTimeExpense', Api.createOneTimeExpense({ label: 'Contract repair', amount: 80, planned_month: '2027-06-01' }));
  await keep('updateOneTimeExpense', Api.updateOneTimeExpense(expense.id, { amount: 85 }));
  const transfer = await keep('createOneTimeTransfer', Api.createOneTimeTransfer({
    label: 'Contract move', amount: 60, planned_month: '2027-06-01', from_account_id: checking, to_account_id: account.id,
  }));
  await keep('updateOneTimeTransfer', Api.updateOneTimeTransfer(transfer.id, { amount: 65 }));
  const milestone = await keep('createMilestone', Api.createMilestone({ label: 'Contract day', planned_month: '2028-01-01' }));
  await keep('updateMilestone', Api.updateMilestone(milestone.id, { label: 'Contract day 2' }));

  // Sandboxes and their layers.
  const sandbox = await keep('createSandbox', Api.createSandbox({ label: 'Contract what-if' }));
  await keep('updateSandbox', Api.updateSandbox(sandbox.id, { label: 'Contract what-if 2' }));
  const sbStream = await keep('createSandboxStream', Api.createSandboxStream(sandbox.id, {
    label: 'Side pay', amount: 300, start_month: '2027-05-01', frequency: 'monthly',
  }));
  await keep('updateSandboxStream', Api.updateSandboxStream(sandbox.id, sbStream.id, { amount: 320 }));
  await keep('listSandboxStreams', Api.listSandboxStreams(sandbox.id));
  await keep('createSandboxCutoff', Api.createSandboxCutoff(sandbox.id, { income_stream_id: stream.id, cutoff_month: '2029-01-01' }));
  await keep('listSandboxCutoffs', Api.listSandboxCutoffs(sandbox.id));
  await keep('createSandboxBillStop', Api.createSandboxBillStop(sandbox.id, { bill_id: rent.id, stop_month: '2029-01-01' }));
  await keep('listSandboxBillStops', Api.listSandboxBillStops(sandbox.id));
  const sbBill = await keep('createSandboxBill', Api.createSandboxBill(sandbox.id, {
    label: 'New lease', amount: 700, start_month: '2027-05-01', frequency: 'monthly',
  }));
  await keep('updateSandboxBill', Api.updateSandboxBill(sandbox.id, sbBill.id, { amount: 720 }));
  await keep('listSandboxBills', Api.listSandboxBills(sandbox.id));
  await keep('listSandboxes', Api.listSandboxes());
  const copy = await keep('duplicateSandbox', Api.duplicateSandbox(sandbox.id, { label: 'Contract copy' }));

  // Charts and the Prune plan.
  const chart = await keep('createChart', Api.createChart({ label: 'Contract chart' }));
  await keep('updateChart', Api.updateChart(chart.id, { label: 'Contract chart 2' }));
  const series = await keep('addChartSeries', Api.addChartSeries(chart.id, { series_type: 'net_worth' }));
  const order = { attack_order: [mastercard, storeCard], monthly_budget: null };
  await keep('previewStrategy', Api.previewStrategy(order));
  await keep('applyStrategy', Api.applyStrategy(order));

  // The deletes and the other removals, each answering null.
  await keep('clearStrategy', Api.clearStrategy());
  await keep('deleteChartSeries', Api.deleteChartSeries(chart.id, series.id));
  await keep('deleteChart', Api.deleteChart(chart.id));
  await keep('deleteSandboxBill', Api.deleteSandboxBill(sandbox.id, sbBill.id));
  await keep('deleteSandboxBillStop', Api.deleteSandboxBillStop(sandbox.id, rent.id));
  await keep('deleteSandboxCutoff', Api.deleteSandboxCutoff(sandbox.id, stream.id));
  await keep('deleteSandboxStream', Api.deleteSandboxStream(sandbox.id, sbStream.id));
  await keep('deleteSandbox', Api.deleteSandbox(copy.id));
  await keep('deleteMilestone', Api.deleteMilestone(milestone.id));
  await keep('deleteOneTimeTransfer', Api.deleteOneTimeTransfer(transfer.id));
  await keep('deleteOneTimeExpense', Api.deleteOneTimeExpense(expense.id));
  await keep('deleteOneTimeIncome', Api.deleteOneTimeIncome(income.id));
  await keep('markIncomplete', Api.markIncomplete('bill', bill.id, '2027-03-01'));
  await keep('deleteScheduleEntry', Api.deleteScheduleEntry(entry.id));
  await keep('deleteOverride', Api.deleteOverride(rent.id, 7));
  await keep('deleteSpending', Api.deleteSpending(envelope.id, spent.id));
  await keep('deleteBill', Api.deleteBill(bill.id));
  await keep('deleteSwitch', Api.deleteSwitch(switched.id));
  await keep('deleteAdjustment', Api.deleteAdjustment(adjustment.id));
  await keep('deleteIncomeStream', Api.deleteIncomeStream(newStream.id));
  await keep('deleteScenario', Api.deleteScenario(scenario.id));
  await keep('deleteAccount', Api.deleteAccount(account.id));
  return got;
}

// The answers as a module of typed constants: `const <method>: Answer<'<method>'> = <answer>;`.
// An object literal assigned to a type is checked field by field, extra
// fields included.
function checkedModule(answers: Partial<Record<Name, unknown>>): string {
  const lines = [
    "import type { Api } from '../src/api';",
    'type Answer<K extends keyof typeof Api> = Awaited<ReturnType<(typeof Api)[K]>>;',
  ];
  for (const [name, value] of Object.entries(answers)) {
    lines.push(`export const ${name}: Answer<'${name}'> = ${JSON.stringify(value, null, 1)};`);
  }
  return `${lines.join('\n')}\n`;
}

// The type checker's complaints about a module of answers, one per line.
export function typeErrors(source: string): string[] {
  const dir = mkdtempSync(path.join(frontend, '.answers-contract-'));
  try {
    writeFileSync(path.join(dir, 'answers.check.ts'), source);
    writeFileSync(path.join(dir, 'tsconfig.json'), JSON.stringify({
      compilerOptions: {
        strict: true, noEmit: true, target: 'ES2022', module: 'ESNext', moduleResolution: 'Bundler',
        resolveJsonModule: true, skipLibCheck: true, types: [], lib: ['ES2022', 'DOM'],
      },
      files: ['answers.check.ts'],
    }));
    const run = spawnSync(path.join(frontend, 'node_modules', '.bin', 'tsc'), ['-p', dir], { encoding: 'utf8' });
    if (run.error) throw run.error;
    // Each complaint with the answer's line it points at (the field's name and value).
    const lines = source.split('\n');
    return (run.stdout + run.stderr).split('\n').filter((l) => /error TS\d+/.test(l)).map((l) => {
      const at = /\.ts\((\d+),\d+\)/.exec(l);
      return at ? `${l} — at: ${lines[Number(at[1]) - 1].trim()}` : l;
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe('the answers\' types', () => {
  it('every command the page sends answers what its type says', { timeout: 180_000 }, async () => {
    const answers = await answerEveryCommand();
    // A command added to the page without a case here is not held to its type.
    expect(Object.keys(Api).filter((name) => !(name in answers))).toEqual([]);
    expect(typeErrors(checkedModule(answers))).toEqual([]);
  });

  // The check itself: a field renamed, of another kind, null where the type
  // has none, or missing, is named.
  it.each([
    ['a field the type does not have', { id: 1, name: 'x', extra_field: 1 }, /extra_field/],
    ['a field of another kind', { name: 5 }, /name/],
    ['a null the type does not take', { name: null }, /null/],
    ['a field the answer lacks', { type: undefined }, /type/],
  ])('refuses %s', { timeout: 60_000 }, (_, change, error) => {
    const account = { ...(seeded.accounts['Everyday Checking'] as unknown as Record<string, unknown>), ...change };
    const errors = typeErrors(checkedModule({ createAccount: account }));
    expect(errors.join('\n')).toMatch(error);
  });
});
