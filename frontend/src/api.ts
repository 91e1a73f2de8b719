// The interface's one road to the back end.
//
// Inside the desktop shell every method calls the shell's command bridge
// (`window.__TILLORA__.invoke`, injected before this script runs); in an
// ordinary browser the same method sends an HTTP request to a server on the
// loopback address. Either way a refusal reaches the caller as an `ApiError`:
// an Error whose message and `detail` are the error text, with a `code`.

export type ErrorCode = 'confirm_required' | 'budget_below_minimum' | 'error';

export interface ApiError extends Error {
  code: string;
  detail: string;
}

export type Body = unknown;
export type Args = Record<string, unknown>;
export type HttpMethod = 'GET' | 'POST' | 'PATCH' | 'PUT' | 'DELETE';

interface ShellBridge {
  invoke(command: string, args: Args): Promise<unknown>;
}

declare global {
  interface Window {
    __TILLORA__?: ShellBridge;
  }
}

// Tried in order; the first pattern the text contains gives the code. Only a
// plain refusal that arrives without a code (the shell's own texts) is
// classified this way: an answer that carries a `code` keeps it, because the
// back end sets it where the refusal arises and a text may merely quote it.
export const errorCodePatterns: ReadonlyArray<readonly [string, ErrorCode]> = [
  ['confirm_required', 'confirm_required'],
  ["below the cards' combined minimum payments", 'budget_below_minimum'],
];

export function classifyError(text?: string | null): ErrorCode {
  const t = text ?? '';
  for (const [pattern, code] of errorCodePatterns) {
    if (t.includes(pattern)) return code;
  }
  return 'error';
}

export function makeApiError(text: string, code?: string): ApiError {
  const err = new Error(text) as ApiError;
  err.name = 'ApiError';
  err.code = code ?? classifyError(text);
  err.detail = text;
  return err;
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
    return makeApiError(String(text), String(code));
  }
  return makeApiError(String(JSON.stringify(reason)));
}

export async function invoke<T = unknown>(command: string, args: Args): Promise<T> {
  const shell = bridge();
  if (!shell) throw makeApiError(`the desktop shell's command bridge is not available (command ${command})`);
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

export async function httpRequest<T = unknown>(method: HttpMethod, path: string, body?: Body): Promise<T> {
  const init: RequestInit = { method, headers: { 'Content-Type': 'application/json' } };
  if (body !== undefined) init.body = JSON.stringify(body);
  const res = await fetch(HTTP_BASE + path, init);
  if (res.status === 204) return null as T;
  // A body that is not JSON fails here with the parser's own error.
  const data: unknown = await res.json();
  if (res.status < 200 || res.status > 299) throw makeApiError(httpErrorText(data, res.status), httpErrorCode(data));
  return data as T;
}

export const http = {
  get: <T = unknown>(path: string) => httpRequest<T>('GET', path),
  post: <T = unknown>(path: string, body?: Body) => httpRequest<T>('POST', path, body),
  patch: <T = unknown>(path: string, body?: Body) => httpRequest<T>('PATCH', path, body),
  put: <T = unknown>(path: string, body?: Body) => httpRequest<T>('PUT', path, body),
  del: <T = unknown>(path: string) => httpRequest<T>('DELETE', path),
};

type Id = number;
type OptionalParam = string | number | null | undefined;

function given(v: OptionalParam): v is string | number {
  return v !== undefined && v !== null && v !== '';
}

// One operation: the command and its argument object inside the shell, the
// HTTP request of the same row outside it.
function call<T>(command: string, args: Args, method: HttpMethod, path: string, body?: Body): Promise<T> {
  return inShell ? invoke<T>(command, args) : httpRequest<T>(method, path, body);
}

function sandboxQuery(sandboxId: OptionalParam): string {
  return given(sandboxId) ? `?sandbox_id=${sandboxId}` : '';
}

function sandboxArg(sandboxId: OptionalParam): Args {
  return { sandboxId: given(sandboxId) ? sandboxId : null };
}

function completionCall<T>(command: string, method: HttpMethod, eventType: string, eventId: Id, month?: string | null) {
  const args: Args = { eventType, eventId };
  let path = `/this_month/complete?event_type=${eventType}&event_id=${eventId}`;
  if (given(month)) {
    args.month = month;
    path += `&month=${month}`;
  }
  return call<T>(command, args, method, path);
}

export const Api = {
  // Settings
  getSettings: <T = unknown>() => call<T>('get_settings', {}, 'GET', '/settings'),
  updateSettings: <T = unknown>(body: Body) => call<T>('update_settings', { body }, 'PATCH', '/settings', body),

  // Accounts
  listAccounts: <T = unknown>() => call<T>('list_accounts', {}, 'GET', '/accounts'),
  createAccount: <T = unknown>(body: Body) => call<T>('create_account', { body }, 'POST', '/accounts', body),
  updateAccount: <T = unknown>(accountId: Id, body: Body) =>
    call<T>('update_account', { accountId, body }, 'PATCH', `/accounts/${accountId}`, body),
  deleteAccount: <T = unknown>(accountId: Id) =>
    call<T>('delete_account', { accountId }, 'DELETE', `/accounts/${accountId}`),
  updateBalance: <T = unknown>(accountId: Id, body: Body) =>
    call<T>('update_balance', { accountId, body }, 'PUT', `/accounts/${accountId}/balance`, body),

  // Scenarios
  listScenarios: <T = unknown>() => call<T>('list_scenarios', {}, 'GET', '/scenarios'),
  createScenario: <T = unknown>(body: Body) => call<T>('create_scenario', { body }, 'POST', '/scenarios', body),
  updateScenario: <T = unknown>(scenarioId: Id, body: Body) =>
    call<T>('update_scenario', { scenarioId, body }, 'PATCH', `/scenarios/${scenarioId}`, body),
  deleteScenario: <T = unknown>(scenarioId: Id) =>
    call<T>('delete_scenario', { scenarioId }, 'DELETE', `/scenarios/${scenarioId}`),

  // Income streams and adjustments
  listAllIncomeStreams: <T = unknown>() => call<T>('list_income_streams', {}, 'GET', '/income_streams'),
  listIncomeStreams: <T = unknown>(scenarioId: Id) =>
    call<T>('list_scenario_income_streams', { scenarioId }, 'GET', `/scenarios/${scenarioId}/income_streams`),
  createIncomeStream: <T = unknown>(body: Body) =>
    call<T>('create_income_stream', { body }, 'POST', '/income_streams', body),
  updateIncomeStream: <T = unknown>(streamId: Id, body: Body) =>
    call<T>('update_income_stream', { streamId, body }, 'PATCH', `/income_streams/${streamId}`, body),
  deleteIncomeStream: <T = unknown>(streamId: Id) =>
    call<T>('delete_income_stream', { streamId }, 'DELETE', `/income_streams/${streamId}`),
  listAdjustments: <T = unknown>(streamId: Id) =>
    call<T>('list_adjustments', { streamId }, 'GET', `/income_streams/${streamId}/adjustments`),
  createAdjustment: <T = unknown>(body: Body) =>
    call<T>('create_income_adjustment', { body }, 'POST', '/income_adjustments', body),
  updateAdjustment: <T = unknown>(adjId: Id, body: Body) =>
    call<T>('update_income_adjustment', { adjId, body }, 'PATCH', `/income_adjustments/${adjId}`, body),
  deleteAdjustment: <T = unknown>(adjId: Id) =>
    call<T>('delete_income_adjustment', { adjId }, 'DELETE', `/income_adjustments/${adjId}`),

  // Scenario switches
  listSwitches: <T = unknown>(sandboxId?: Id | null) =>
    call<T>('list_switches', sandboxArg(sandboxId), 'GET', `/scenario_switches${sandboxQuery(sandboxId)}`),
  createSwitch: <T = unknown>(body: Body) =>
    call<T>('create_scenario_switch', { body }, 'POST', '/scenario_switches', body),
  updateSwitch: <T = unknown>(switchId: Id, body: Body) =>
    call<T>('update_scenario_switch', { switchId, body }, 'PATCH', `/scenario_switches/${switchId}`, body),
  deleteSwitch: <T = unknown>(switchId: Id) =>
    call<T>('delete_scenario_switch', { switchId }, 'DELETE', `/scenario_switches/${switchId}`),

  // Bills
  listBills: <T = unknown>() => call<T>('list_bills', {}, 'GET', '/bills'),
  createBill: <T = unknown>(body: Body) => call<T>('create_bill', { body }, 'POST', '/bills', body),
  updateBill: <T = unknown>(billId: Id, body: Body) =>
    call<T>('update_bill', { billId, body }, 'PATCH', `/bills/${billId}`, body),
  deleteBill: <T = unknown>(billId: Id) => call<T>('delete_bill', { billId }, 'DELETE', `/bills/${billId}`),
  getStatementWindow: <T = unknown>(accountId: Id) =>
    call<T>('get_statement_window', { accountId }, 'GET', `/accounts/${accountId}/statement_window`),
  setStatementWindow: <T = unknown>(accountId: Id, body: Body) =>
    call<T>('set_statement_window', { accountId, body }, 'POST', `/accounts/${accountId}/statement_window`, body),
  toggleBillLock: <T = unknown>(billId: Id) =>
    call<T>('toggle_bill_lock', { billId }, 'POST', `/bills/${billId}/toggle_lock`),

  // Spending and seasonal overrides
  listSpending: <T = unknown>(billId: Id, month: string) =>
    call<T>('list_spending', { billId, month }, 'GET', `/bills/${billId}/spending?month=${month}`),
  createSpending: <T = unknown>(billId: Id, body: Body) =>
    call<T>('create_spending', { billId, body }, 'POST', `/bills/${billId}/spending`, body),
  deleteSpending: <T = unknown>(billId: Id, entryId: Id) =>
    call<T>('delete_spending', { billId, entryId }, 'DELETE', `/bills/${billId}/spending/${entryId}`),
  listOverrides: <T = unknown>(billId: Id) =>
    call<T>('list_overrides', { billId }, 'GET', `/bills/${billId}/overrides`),
  upsertOverride: <T = unknown>(billId: Id, monthNumber: number, body: Body) =>
    call<T>('upsert_bill_override', { billId, monthNumber, body }, 'PUT', `/bills/${billId}/overrides/${monthNumber}`, body),
  deleteOverride: <T = unknown>(billId: Id, monthNumber: number) =>
    call<T>('delete_bill_override', { billId, monthNumber }, 'DELETE', `/bills/${billId}/overrides/${monthNumber}`),

  // One-time items
  listOneTimeIncome: <T = unknown>(sandboxId?: Id | null) =>
    call<T>('list_one_time_income', sandboxArg(sandboxId), 'GET', `/one_time_income${sandboxQuery(sandboxId)}`),
  createOneTimeIncome: <T = unknown>(body: Body) =>
    call<T>('create_one_time_income', { body }, 'POST', '/one_time_income', body),
  updateOneTimeIncome: <T = unknown>(itemId: Id, body: Body) =>
    call<T>('update_one_time_income', { itemId, body }, 'PATCH', `/one_time_income/${itemId}`, body),
  deleteOneTimeIncome: <T = unknown>(itemId: Id) =>
    call<T>('delete_one_time_income', { itemId }, 'DELETE', `/one_time_income/${itemId}`),
  listOneTimeExpenses: <T = unknown>(sandboxId?: Id | null) =>
    call<T>('list_one_time_expenses', sandboxArg(sandboxId), 'GET', `/one_time_expenses${sandboxQuery(sandboxId)}`),
  createOneTimeExpense: <T = unknown>(body: Body) =>
    call<T>('create_one_time_expense', { body }, 'POST', '/one_time_expenses', body),
  updateOneTimeExpense: <T = unknown>(itemId: Id, body: Body) =>
    call<T>('update_one_time_expense', { itemId, body }, 'PATCH', `/one_time_expenses/${itemId}`, body),
  deleteOneTimeExpense: <T = unknown>(itemId: Id) =>
    call<T>('delete_one_time_expense', { itemId }, 'DELETE', `/one_time_expenses/${itemId}`),
  listOneTimeTransfers: <T = unknown>(sandboxId?: Id | null) =>
    call<T>('list_one_time_transfers', sandboxArg(sandboxId), 'GET', `/one_time_transfers${sandboxQuery(sandboxId)}`),
  createOneTimeTransfer: <T = unknown>(body: Body) =>
    call<T>('create_one_time_transfer', { body }, 'POST', '/one_time_transfers', body),
  updateOneTimeTransfer: <T = unknown>(itemId: Id, body: Body) =>
    call<T>('update_one_time_transfer', { itemId, body }, 'PATCH', `/one_time_transfers/${itemId}`, body),
  deleteOneTimeTransfer: <T = unknown>(itemId: Id) =>
    call<T>('delete_one_time_transfer', { itemId }, 'DELETE', `/one_time_transfers/${itemId}`),

  // Milestones
  listMilestones: <T = unknown>() => call<T>('list_milestones', {}, 'GET', '/milestones'),
  createMilestone: <T = unknown>(body: Body) => call<T>('create_milestone', { body }, 'POST', '/milestones', body),
  updateMilestone: <T = unknown>(milestoneId: Id, body: Body) =>
    call<T>('update_milestone', { milestoneId, body }, 'PATCH', `/milestones/${milestoneId}`, body),
  deleteMilestone: <T = unknown>(milestoneId: Id) =>
    call<T>('delete_milestone', { milestoneId }, 'DELETE', `/milestones/${milestoneId}`),

  // What-if sandboxes
  listSandboxes: <T = unknown>() => call<T>('list_sandboxes', {}, 'GET', '/sandboxes'),
  createSandbox: <T = unknown>(body: Body) => call<T>('create_sandbox', { body }, 'POST', '/sandboxes', body),
  updateSandbox: <T = unknown>(sandboxId: Id, body: Body) =>
    call<T>('update_sandbox', { sandboxId, body }, 'PATCH', `/sandboxes/${sandboxId}`, body),
  deleteSandbox: <T = unknown>(sandboxId: Id) =>
    call<T>('delete_sandbox', { sandboxId }, 'DELETE', `/sandboxes/${sandboxId}`),
  duplicateSandbox: <T = unknown>(sandboxId: Id, body: Body) =>
    call<T>('duplicate_sandbox', { sandboxId, body }, 'POST', `/sandboxes/${sandboxId}/duplicate`, body),
  listSandboxStreams: <T = unknown>(sandboxId: Id) =>
    call<T>('list_sandbox_streams', { sandboxId }, 'GET', `/sandboxes/${sandboxId}/income_streams`),
  createSandboxStream: <T = unknown>(sandboxId: Id, body: Body) =>
    call<T>('create_sandbox_stream', { sandboxId, body }, 'POST', `/sandboxes/${sandboxId}/income_streams`, body),
  updateSandboxStream: <T = unknown>(sandboxId: Id, streamId: Id, body: Body) =>
    call<T>('update_sandbox_stream', { sandboxId, streamId, body }, 'PATCH',
      `/sandboxes/${sandboxId}/income_streams/${streamId}`, body),
  deleteSandboxStream: <T = unknown>(sandboxId: Id, streamId: Id) =>
    call<T>('delete_sandbox_stream', { sandboxId, streamId }, 'DELETE', `/sandboxes/${sandboxId}/income_streams/${streamId}`),
  listSandboxCutoffs: <T = unknown>(sandboxId: Id) =>
    call<T>('list_sandbox_cutoffs', { sandboxId }, 'GET', `/sandboxes/${sandboxId}/cutoffs`),
  createSandboxCutoff: <T = unknown>(sandboxId: Id, body: Body) =>
    call<T>('create_sandbox_cutoff', { sandboxId, body }, 'POST', `/sandboxes/${sandboxId}/cutoffs`, body),
  deleteSandboxCutoff: <T = unknown>(sandboxId: Id, streamId: Id) =>
    call<T>('delete_sandbox_cutoff', { sandboxId, streamId }, 'DELETE', `/sandboxes/${sandboxId}/cutoffs/${streamId}`),
  listSandboxBillStops: <T = unknown>(sandboxId: Id) =>
    call<T>('list_sandbox_bill_stops', { sandboxId }, 'GET', `/sandboxes/${sandboxId}/bill_stops`),
  createSandboxBillStop: <T = unknown>(sandboxId: Id, body: Body) =>
    call<T>('create_sandbox_bill_stop', { sandboxId, body }, 'POST', `/sandboxes/${sandboxId}/bill_stops`, body),
  deleteSandboxBillStop: <T = unknown>(sandboxId: Id, billId: Id) =>
    call<T>('delete_sandbox_bill_stop', { sandboxId, billId }, 'DELETE', `/sandboxes/${sandboxId}/bill_stops/${billId}`),
  listSandboxBills: <T = unknown>(sandboxId: Id) =>
    call<T>('list_sandbox_bills', { sandboxId }, 'GET', `/sandboxes/${sandboxId}/bills`),
  createSandboxBill: <T = unknown>(sandboxId: Id, body: Body) =>
    call<T>('create_sandbox_bill', { sandboxId, body }, 'POST', `/sandboxes/${sandboxId}/bills`, body),
  updateSandboxBill: <T = unknown>(sandboxId: Id, billId: Id, body: Body) =>
    call<T>('update_sandbox_bill', { sandboxId, billId, body }, 'PATCH', `/sandboxes/${sandboxId}/bills/${billId}`, body),
  deleteSandboxBill: <T = unknown>(sandboxId: Id, billId: Id) =>
    call<T>('delete_sandbox_bill', { sandboxId, billId }, 'DELETE', `/sandboxes/${sandboxId}/bills/${billId}`),

  // Projection and the month checklist
  runProjection: <T = unknown>(req?: Body | null) => {
    const request = req ?? {};
    return call<T>('project', { req: request }, 'POST', '/projection', request);
  },
  getThisMonth: <T = unknown>(month?: string | null) =>
    given(month)
      ? call<T>('this_month', { month }, 'GET', `/this_month?month=${month}`)
      : call<T>('this_month', {}, 'GET', '/this_month'),
  markComplete: <T = unknown>(eventType: string, eventId: Id, month?: string | null) =>
    completionCall<T>('mark_complete', 'POST', eventType, eventId, month),
  markIncomplete: <T = unknown>(eventType: string, eventId: Id, month?: string | null) =>
    completionCall<T>('mark_incomplete', 'DELETE', eventType, eventId, month),

  // Bill amount schedules
  getAllBillSchedules: <T = unknown>() => call<T>('get_all_bill_schedules', {}, 'GET', '/bill_schedule/all'),
  createScheduleEntry: <T = unknown>(body: Body) =>
    call<T>('create_bill_schedule', { body }, 'POST', '/bill_schedule', body),
  setMonthOverride: <T = unknown>(body: Body) =>
    call<T>('set_month_override', { body }, 'POST', '/bill_schedule/month_override', body),
  updateScheduleEntry: <T = unknown>(entryId: Id, body: Body) =>
    call<T>('update_bill_schedule', { entryId, body }, 'PATCH', `/bill_schedule/${entryId}`, body),
  deleteScheduleEntry: <T = unknown>(entryId: Id) =>
    call<T>('delete_bill_schedule', { entryId }, 'DELETE', `/bill_schedule/${entryId}`),

  // Charts
  createChart: <T = unknown>(body: Body) => call<T>('create_chart', { body }, 'POST', '/charts', body),
  updateChart: <T = unknown>(chartId: Id, body: Body) =>
    call<T>('update_chart', { chartId, body }, 'PATCH', `/charts/${chartId}`, body),
  deleteChart: <T = unknown>(chartId: Id) => call<T>('delete_chart', { chartId }, 'DELETE', `/charts/${chartId}`),
  addChartSeries: <T = unknown>(chartId: Id, body: Body) =>
    call<T>('add_chart_series', { chartId, body }, 'POST', `/charts/${chartId}/series`, body),
  deleteChartSeries: <T = unknown>(chartId: Id, seriesId: Id) =>
    call<T>('delete_chart_series', { chartId, seriesId }, 'DELETE', `/charts/${chartId}/series/${seriesId}`),

  // Prune plan
  previewStrategy: <T = unknown>(body: Body) => call<T>('strategy_preview', { body }, 'POST', '/strategy/preview', body),
  applyStrategy: <T = unknown>(body: Body) => call<T>('strategy_apply', { body }, 'POST', '/strategy/apply', body),
  clearStrategy: <T = unknown>() => call<T>('strategy_clear', {}, 'DELETE', '/strategy'),
  getStrategyConfig: <T = unknown>() => call<T>('get_strategy_config', {}, 'GET', '/strategy'),
  ccSetMode: <T = unknown>(accountId: Id, body: Body) =>
    call<T>('cc_set_mode', { accountId, body }, 'PATCH', `/accounts/${accountId}/cc_mode`, body),
};

export type ApiMethods = typeof Api;
