// The interface's one road to the back end.
//
// Inside the desktop shell every method calls the shell's command bridge
// (`window.__TILLORA__.invoke`, injected before this script runs); in an
// ordinary browser the same method sends an HTTP request to a server on the
// loopback address. Either way a refusal reaches the caller as an `ApiError`:
// an Error whose message and `detail` are the error text, with a `code`, and,
// when the back end sent them, the error's own `reason`, its plain `text`, and
// the rule it broke with the field and bounds that rule names.
//
// Which HTTP request carries a command is not written here: it is the row of
// `operations.json`, the operation table the server's routes are kept to; the
// type of each command's body is its row too (`bodies.ts`, generated from it).
import type {
  Account, Bill, BillLock, BillsApplied, BillRow, Chart, ChartSeries, EventCompletion, IncomeAdjustment, IncomeAdjustmentWritten, IncomeStream,
  IncomeStreamWritten, Milestone, MonthlyOverride, OneTimeExpense, OneTimeIncome, OneTimeTransfer, Projection,
  Sandbox, SandboxBill, SandboxBillStop, SandboxBillStopWritten, SandboxCutoff, SandboxCutoffWritten, SandboxStream,
  Scenario, ScenarioSwitch, ScheduleEntry, ScheduleEntryWritten, Settings, SpendingEntry, StatementWindow,
  StatementWindowWritten, StrategyConfig, StrategyPlan, ThisMonth,
} from './answers';
import type { Bodies } from './bodies';
import operations from './operations.json';

// The rules a refusal can name, as the back end's error object spells them
// (held to vocabularies.json, as the stored sets are).
export const errorRules = [
  'required', 'not_found', 'not_one_of', 'out_of_range', 'not_whole_number', 'not_whole_year', 'negative',
  'not_number', 'bad_month', 'too_early', 'too_late', 'missing_reference', 'busy', 'not_allowed',
  'too_long', 'month_taken',
] as const;
export type ErrorRule = (typeof errorRules)[number];

// What the back end's error object says beyond its code and its text for the
// log: what went wrong as it names it ("refused", "invalid", "database",
// ...), the message of the layer where it arose, the rule the request broke,
// the stored key it is about (for `not_found`, the record's stored name) and
// the bounds the rule names. All absent for the shell's own refusal texts and
// for failures that never reached the back end.
export interface ErrorParts {
  reason?: string;
  text?: string;
  rule?: ErrorRule;
  field?: string;
  low?: number;
  high?: number;
}

export interface ApiError extends Error, ErrorParts {
  code: string;
  detail: string;
}

export type Args = Record<string, unknown>;

// The body a command takes, as its row of the operation table declares it
// (bodies.ts): which keys it knows, their kinds, which it requires and where
// it takes null. A partial update leaves out what it does not change.
export type Body<C extends keyof Bodies> = Bodies[C];
export type HttpMethod = 'GET' | 'POST' | 'PATCH' | 'PUT' | 'DELETE';

interface ShellBridge {
  invoke(command: string, args: Args): Promise<unknown>;
}

declare global {
  interface Window {
    __TILLORA__?: ShellBridge;
  }
}

// The code is the back end's, never read out of a text: a refusal that
// arrives without one (the shell's own texts) is a plain "error".
export function makeApiError(detail: string, code?: string, parts: ErrorParts = {}): ApiError {
  const err = new Error(detail) as ApiError;
  err.name = 'ApiError';
  err.code = code ?? 'error';
  err.detail = detail;
  for (const [key, value] of Object.entries(parts)) {
    if (value !== undefined) Object.assign(err, { [key]: value });
  }
  return err;
}

const isErrorRule = (value: unknown): value is ErrorRule =>
  typeof value === 'string' && (errorRules as readonly string[]).includes(value);
const textOrNothing = (value: unknown) => (typeof value === 'string' ? value : undefined);
const numberOrNothing = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);

// The error object's parts beyond code and detail, each only when it has its
// kind; a rule this page does not know counts as none, so its message shows.
export function partsOf(data: unknown): ErrorParts {
  if (data === null || typeof data !== 'object') return {};
  const { reason, message, rule, field, low, high } = data as Record<string, unknown>;
  return {
    reason: textOrNothing(reason),
    text: textOrNothing(message),
    rule: isErrorRule(rule) ? rule : undefined,
    field: textOrNothing(field),
    low: numberOrNothing(low),
    high: numberOrNothing(high),
  };
}

function bridge(): ShellBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__TILLORA__;
}

// Decided once, when the script loads.
export const inShell: boolean = bridge() !== undefined;

// A rejected value from the shell, as the page-side error.
function fromRejection(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === 'string') return makeApiError(reason);
  if (reason !== null && typeof reason === 'object' && 'code' in reason) {
    const { code, detail } = reason as { code: unknown; detail?: unknown };
    const text = detail === undefined || detail === null ? code : detail;
    return makeApiError(String(text), String(code), partsOf(reason));
  }
  return makeApiError(String(JSON.stringify(reason)));
}

export async function invoke<T = unknown>(command: string, args: Args): Promise<T> {
  const shell = bridge();
  // Shown to a person as it is, so the command is named in words.
  if (!shell) {
    throw makeApiError(`the desktop shell's command bridge is not available (command ${command.replaceAll('_', ' ')})`);
  }
  try {
    return (await shell.invoke(command, args)) as T;
  } catch (reason) {
    throw fromRejection(reason);
  }
}

export const HTTP_BASE = 'http://127.0.0.1:8000';

// The back end's code of a refusal, when its JSON body carries one.
function httpErrorCode(data: unknown): string | undefined {
  const code = data !== null && typeof data === 'object' ? (data as { code?: unknown }).code : undefined;
  return typeof code === 'string' ? code : undefined;
}

function httpErrorText(data: unknown, status: number): string {
  const detail = data !== null && typeof data === 'object' ? (data as { detail?: unknown }).detail : undefined;
  if (Array.isArray(detail)) {
    return detail.map((item) => String((item as { msg?: unknown } | null)?.msg)).join('; ');
  }
  if (detail !== undefined && detail !== null) {
    return typeof detail === 'string' ? detail : JSON.stringify(detail);
  }
  return `HTTP ${status}`;
}

export async function httpRequest<T = unknown>(method: HttpMethod, path: string, body?: unknown): Promise<T> {
  const init: RequestInit = { method, headers: { 'Content-Type': 'application/json' } };
  if (body !== undefined) init.body = JSON.stringify(body);
  const res = await fetch(HTTP_BASE + path, init);
  if (res.status === 204) return null as T;
  // A body that is not JSON fails here with the parser's own error.
  const data: unknown = await res.json();
  if (res.status < 200 || res.status > 299) {
    throw makeApiError(httpErrorText(data, res.status), httpErrorCode(data), partsOf(data));
  }
  return data as T;
}

type Id = number;
type OptionalParam = string | number | null | undefined;

function given(v: unknown): v is string | number {
  return v !== undefined && v !== null && v !== '';
}

// One row of the operation table: a command, the HTTP request of the same
// operation, which argument is the request's body, and which arguments travel
// in its query. Path parameters are named `{key}` after their argument.
export interface Operation {
  command: string;
  method: HttpMethod;
  path: string;
  body: string | null;
  query: readonly { name: string; key: string; integer: boolean }[];
  // The keys the body carries (bodies.ts is their type).
  body_keys: readonly { key: string; kind: string; required: boolean; nullable: boolean; unless?: string }[];
  // Whether a call may change the data file: false for every GET and for
  // the POSTs that only compute.
  writes: boolean;
}

export const operationTable = operations as readonly Operation[];
const operationOf = new Map(operationTable.map((op) => [op.command, op]));

// The HTTP request of a command's argument object: path parameters filled in,
// the query made of the arguments given (in the table's order), and the body.
function httpRequestOf(command: string, args: Args): { method: HttpMethod; path: string; body?: unknown } {
  const op = operationOf.get(command);
  if (!op) throw makeApiError(`no HTTP operation for command ${command}`);
  const path = op.path.replace(/\{(\w+)\}/g, (_, key: string) => encodeURIComponent(String(args[key])));
  const query = op.query
    .filter((q) => given(args[q.key]))
    .map((q) => `${q.name}=${encodeURIComponent(String(args[q.key]))}`)
    .join('&');
  const body = op.body === null ? undefined : args[op.body];
  return { method: op.method, path: query ? `${path}?${query}` : path, body };
}

// A count of the commands sent that may write (the table's mark), and of
// those still under way, tells whether an answer held by the page is still
// the back end's: nothing was written since it was asked.
let writesSent = 0;
let writesUnderWay = 0;

function mayWrite(command: string): boolean {
  const op = operationOf.get(command);
  return op === undefined || op.writes;
}

// How many commands that may write the page has sent, or null while one of
// them is under way (a read sent meanwhile may see the file before or after it).
export function settledWrites(): number | null {
  return writesUnderWay === 0 ? writesSent : null;
}

// Told each time the last write under way has answered (or failed).
const settledListeners = new Set<() => void>();
export function onWritesSettled(listener: () => void): () => void {
  settledListeners.add(listener);
  return () => settledListeners.delete(listener);
}

async function send<T>(command: string, args: Args): Promise<T> {
  if (inShell) return invoke<T>(command, args);
  const { method, path, body } = httpRequestOf(command, args);
  return httpRequest<T>(method, path, body);
}

// One operation: the command and its argument object inside the shell, the
// HTTP request of the same row of the operation table outside it.
async function call<T>(command: string, args: Args = {}): Promise<T> {
  if (!mayWrite(command)) return send<T>(command, args);
  writesSent++;
  writesUnderWay++;
  try {
    return await send<T>(command, args);
  } finally {
    writesUnderWay--;
    if (writesUnderWay === 0) for (const listener of settledListeners) listener();
  }
}

function sandboxArg(sandboxId: OptionalParam): Args {
  return { sandboxId: given(sandboxId) ? sandboxId : null };
}

function completionArgs(eventType: string, eventId: Id, month?: string | null): Args {
  return given(month) ? { eventType, eventId, month } : { eventType, eventId };
}

// Every method answers the back end's document for its command (see
// `answers.ts`); a delete, a clear and the removal of a completion answer null.
export const Api = {
  // Settings
  getSettings: () => call<Settings>('get_settings'),
  updateSettings: (body: Body<'update_settings'>) => call<Settings>('update_settings', { body }),

  // Accounts
  listAccounts: () => call<Account[]>('list_accounts'),
  createAccount: (body: Body<'create_account'>) => call<Account>('create_account', { body }),
  updateAccount: (accountId: Id, body: Body<'update_account'>) => call<Account>('update_account', { accountId, body }),
  deleteAccount: (accountId: Id) => call<null>('delete_account', { accountId }),
  updateBalance: (accountId: Id, body: Body<'update_balance'>) => call<Account>('update_balance', { accountId, body }),

  // Scenarios
  listScenarios: () => call<Scenario[]>('list_scenarios'),
  createScenario: (body: Body<'create_scenario'>) => call<Scenario>('create_scenario', { body }),
  updateScenario: (scenarioId: Id, body: Body<'update_scenario'>) => call<Scenario>('update_scenario', { scenarioId, body }),
  deleteScenario: (scenarioId: Id) => call<null>('delete_scenario', { scenarioId }),

  // Income streams and adjustments
  listAllIncomeStreams: () => call<IncomeStream[]>('list_income_streams'),
  listIncomeStreams: (scenarioId: Id) => call<IncomeStream[]>('list_scenario_income_streams', { scenarioId }),
  createIncomeStream: (body: Body<'create_income_stream'>) => call<IncomeStreamWritten>('create_income_stream', { body }),
  updateIncomeStream: (streamId: Id, body: Body<'update_income_stream'>) =>
    call<IncomeStreamWritten>('update_income_stream', { streamId, body }),
  deleteIncomeStream: (streamId: Id) => call<null>('delete_income_stream', { streamId }),
  listAdjustments: (streamId: Id) => call<IncomeAdjustment[]>('list_adjustments', { streamId }),
  createAdjustment: (body: Body<'create_income_adjustment'>) => call<IncomeAdjustmentWritten>('create_income_adjustment', { body }),
  updateAdjustment: (adjId: Id, body: Body<'update_income_adjustment'>) => call<IncomeAdjustmentWritten>('update_income_adjustment', { adjId, body }),
  deleteAdjustment: (adjId: Id) => call<null>('delete_income_adjustment', { adjId }),

  // Scenario switches
  listSwitches: (sandboxId?: Id | null) => call<ScenarioSwitch[]>('list_switches', sandboxArg(sandboxId)),
  createSwitch: (body: Body<'create_scenario_switch'>) => call<ScenarioSwitch>('create_scenario_switch', { body }),
  updateSwitch: (switchId: Id, body: Body<'update_scenario_switch'>) => call<ScenarioSwitch>('update_scenario_switch', { switchId, body }),
  deleteSwitch: (switchId: Id) => call<null>('delete_scenario_switch', { switchId }),

  // Bills
  listBills: () => call<Bill[]>('list_bills'),
  createBill: (body: Body<'create_bill'>) => call<BillRow>('create_bill', { body }),
  updateBill: (billId: Id, body: Body<'update_bill'>) => call<BillRow>('update_bill', { billId, body }),
  deleteBill: (billId: Id) => call<null>('delete_bill', { billId }),
  getStatementWindow: (accountId: Id) => call<StatementWindow>('get_statement_window', { accountId }),
  setStatementWindow: (accountId: Id, body: Body<'set_statement_window'>) =>
    call<StatementWindowWritten>('set_statement_window', { accountId, body }),
  toggleBillLock: (billId: Id) => call<BillLock>('toggle_bill_lock', { billId }),

  // Spending and seasonal overrides
  listSpending: (billId: Id, month: string) => call<SpendingEntry[]>('list_spending', { billId, month }),
  createSpending: (billId: Id, body: Body<'create_spending'>) => call<SpendingEntry>('create_spending', { billId, body }),
  deleteSpending: (billId: Id, entryId: Id) => call<null>('delete_spending', { billId, entryId }),
  listOverrides: (billId: Id) => call<MonthlyOverride[]>('list_overrides', { billId }),
  upsertOverride: (billId: Id, monthNumber: number, body: Body<'upsert_bill_override'>) =>
    call<MonthlyOverride>('upsert_bill_override', { billId, monthNumber, body }),
  deleteOverride: (billId: Id, monthNumber: number) => call<null>('delete_bill_override', { billId, monthNumber }),

  // One-time items
  listOneTimeIncome: (sandboxId?: Id | null) => call<OneTimeIncome[]>('list_one_time_income', sandboxArg(sandboxId)),
  createOneTimeIncome: (body: Body<'create_one_time_income'>) => call<OneTimeIncome>('create_one_time_income', { body }),
  updateOneTimeIncome: (itemId: Id, body: Body<'update_one_time_income'>) => call<OneTimeIncome>('update_one_time_income', { itemId, body }),
  deleteOneTimeIncome: (itemId: Id) => call<null>('delete_one_time_income', { itemId }),
  listOneTimeExpenses: (sandboxId?: Id | null) =>
    call<OneTimeExpense[]>('list_one_time_expenses', sandboxArg(sandboxId)),
  createOneTimeExpense: (body: Body<'create_one_time_expense'>) => call<OneTimeExpense>('create_one_time_expense', { body }),
  updateOneTimeExpense: (itemId: Id, body: Body<'update_one_time_expense'>) => call<OneTimeExpense>('update_one_time_expense', { itemId, body }),
  deleteOneTimeExpense: (itemId: Id) => call<null>('delete_one_time_expense', { itemId }),
  listOneTimeTransfers: (sandboxId?: Id | null) =>
    call<OneTimeTransfer[]>('list_one_time_transfers', sandboxArg(sandboxId)),
  createOneTimeTransfer: (body: Body<'create_one_time_transfer'>) => call<OneTimeTransfer>('create_one_time_transfer', { body }),
  updateOneTimeTransfer: (itemId: Id, body: Body<'update_one_time_transfer'>) =>
    call<OneTimeTransfer>('update_one_time_transfer', { itemId, body }),
  deleteOneTimeTransfer: (itemId: Id) => call<null>('delete_one_time_transfer', { itemId }),

  // Milestones
  listMilestones: () => call<Milestone[]>('list_milestones'),
  createMilestone: (body: Body<'create_milestone'>) => call<Milestone>('create_milestone', { body }),
  updateMilestone: (milestoneId: Id, body: Body<'update_milestone'>) => call<Milestone>('update_milestone', { milestoneId, body }),
  deleteMilestone: (milestoneId: Id) => call<null>('delete_milestone', { milestoneId }),

  // What-if sandboxes
  listSandboxes: () => call<Sandbox[]>('list_sandboxes'),
  createSandbox: (body: Body<'create_sandbox'>) => call<Sandbox>('create_sandbox', { body }),
  updateSandbox: (sandboxId: Id, body: Body<'update_sandbox'>) => call<Sandbox>('update_sandbox', { sandboxId, body }),
  deleteSandbox: (sandboxId: Id) => call<null>('delete_sandbox', { sandboxId }),
  duplicateSandbox: (sandboxId: Id, body: Body<'duplicate_sandbox'>) => call<Sandbox>('duplicate_sandbox', { sandboxId, body }),
  listSandboxStreams: (sandboxId: Id) => call<SandboxStream[]>('list_sandbox_streams', { sandboxId }),
  createSandboxStream: (sandboxId: Id, body: Body<'create_sandbox_stream'>) => call<SandboxStream>('create_sandbox_stream', { sandboxId, body }),
  updateSandboxStream: (sandboxId: Id, streamId: Id, body: Body<'update_sandbox_stream'>) =>
    call<SandboxStream>('update_sandbox_stream', { sandboxId, streamId, body }),
  deleteSandboxStream: (sandboxId: Id, streamId: Id) => call<null>('delete_sandbox_stream', { sandboxId, streamId }),
  listSandboxCutoffs: (sandboxId: Id) => call<SandboxCutoff[]>('list_sandbox_cutoffs', { sandboxId }),
  createSandboxCutoff: (sandboxId: Id, body: Body<'create_sandbox_cutoff'>) =>
    call<SandboxCutoffWritten>('create_sandbox_cutoff', { sandboxId, body }),
  deleteSandboxCutoff: (sandboxId: Id, streamId: Id) => call<null>('delete_sandbox_cutoff', { sandboxId, streamId }),
  listSandboxBillStops: (sandboxId: Id) => call<SandboxBillStop[]>('list_sandbox_bill_stops', { sandboxId }),
  createSandboxBillStop: (sandboxId: Id, body: Body<'create_sandbox_bill_stop'>) =>
    call<SandboxBillStopWritten>('create_sandbox_bill_stop', { sandboxId, body }),
  deleteSandboxBillStop: (sandboxId: Id, billId: Id) => call<null>('delete_sandbox_bill_stop', { sandboxId, billId }),
  listSandboxBills: (sandboxId: Id) => call<SandboxBill[]>('list_sandbox_bills', { sandboxId }),
  createSandboxBill: (sandboxId: Id, body: Body<'create_sandbox_bill'>) => call<SandboxBill>('create_sandbox_bill', { sandboxId, body }),
  updateSandboxBill: (sandboxId: Id, billId: Id, body: Body<'update_sandbox_bill'>) =>
    call<SandboxBill>('update_sandbox_bill', { sandboxId, billId, body }),
  deleteSandboxBill: (sandboxId: Id, billId: Id) => call<null>('delete_sandbox_bill', { sandboxId, billId }),

  // Projection and the month checklist
  runProjection: (req?: (Body<'project'> & { bills_applied?: BillsApplied }) | null) =>
    call<Projection>('project', { req: req ?? {} }),
  getThisMonth: (month?: string | null) => call<ThisMonth>('this_month', given(month) ? { month } : {}),
  markComplete: (eventType: string, eventId: Id, month?: string | null) =>
    call<EventCompletion>('mark_complete', completionArgs(eventType, eventId, month)),
  markIncomplete: (eventType: string, eventId: Id, month?: string | null) =>
    call<null>('mark_incomplete', completionArgs(eventType, eventId, month)),

  // Bill amount schedules
  getAllBillSchedules: () => call<ScheduleEntry[]>('get_all_bill_schedules'),
  createScheduleEntry: (body: Body<'create_bill_schedule'>) => call<ScheduleEntryWritten>('create_bill_schedule', { body }),
  setMonthOverride: (body: Body<'set_month_override'>) => call<ScheduleEntryWritten>('set_month_override', { body }),
  updateScheduleEntry: (entryId: Id, body: Body<'update_bill_schedule'>) =>
    call<ScheduleEntryWritten>('update_bill_schedule', { entryId, body }),
  deleteScheduleEntry: (entryId: Id) => call<null>('delete_bill_schedule', { entryId }),

  // Charts
  createChart: (body: Body<'create_chart'>) => call<Chart>('create_chart', { body }),
  updateChart: (chartId: Id, body: Body<'update_chart'>) => call<Chart>('update_chart', { chartId, body }),
  deleteChart: (chartId: Id) => call<null>('delete_chart', { chartId }),
  addChartSeries: (chartId: Id, body: Body<'add_chart_series'>) => call<ChartSeries>('add_chart_series', { chartId, body }),
  deleteChartSeries: (chartId: Id, seriesId: Id) => call<null>('delete_chart_series', { chartId, seriesId }),

  // Prune plan
  previewStrategy: (body: Body<'strategy_preview'>) => call<StrategyPlan>('strategy_preview', { body }),
  applyStrategy: (body: Body<'strategy_apply'>) => call<StrategyPlan>('strategy_apply', { body }),
  clearStrategy: () => call<null>('strategy_clear'),
  getStrategyConfig: () => call<StrategyConfig | null>('get_strategy_config'),
  ccSetMode: (accountId: Id, body: Body<'cc_set_mode'>) => call<Account>('cc_set_mode', { accountId, body }),
};

export type ApiMethods = typeof Api;
