import { afterEach, describe, expect, it, vi } from 'vitest';
import { makeApiError, partsOf } from './api';

type ApiModule = typeof import('./api');

// `inShell` is decided when the module loads, so each transport gets a fresh copy.
async function loadInShell(invoke: (command: string, args: unknown) => Promise<unknown>) {
  vi.stubGlobal('window', { __TILLORA__: { invoke } });
  vi.resetModules();
  return (await import('./api')) as ApiModule;
}

async function loadOutsideShell(fetchImpl: (url: string, init: RequestInit) => Promise<Response>) {
  vi.stubGlobal('window', {});
  vi.stubGlobal('fetch', vi.fn(fetchImpl));
  vi.resetModules();
  return (await import('./api')) as ApiModule;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('makeApiError', () => {
  it('is an Error whose message and detail are the text, with the given code and never one read from the text', () => {
    const plain = makeApiError('x confirm_required y');
    expect(plain).toBeInstanceOf(Error);
    expect(plain.message).toBe('x confirm_required y');
    expect(plain.detail).toBe('x confirm_required y');
    expect(plain.code).toBe('error');
    expect(plain.reason).toBeUndefined();
    const coded = makeApiError('cc_set_mode: invalid: confirm_required: 2', 'confirm_required', { reason: 'confirm_required', text: 'confirm_required: 2' });
    expect(coded).toMatchObject({ code: 'confirm_required', reason: 'confirm_required', text: 'confirm_required: 2' });
    expect(Object.keys(coded)).not.toContain('rule');
  });
});

describe('partsOf', () => {
  it.each([
    ['every part of its kind',
      { code: 'error', detail: 'd', reason: 'refused', message: 'm', rule: 'out_of_range', field: 'amount', low: -5, high: 5 },
      { reason: 'refused', text: 'm', rule: 'out_of_range', field: 'amount', low: -5, high: 5 }],
    ['a part of another kind is left out',
      { reason: 3, message: null, rule: 7, field: ['label'], low: '0', high: Infinity }, {}],
    ['a rule this page does not know is none', { reason: 'invalid', rule: 'too_blue' }, { reason: 'invalid' }],
    ['a text is no object', 'label required', {}],
    ['null', null, {}],
  ])('%s', (_name, data, parts) => {
    const read = partsOf(data);
    expect(Object.fromEntries(Object.entries(read).filter(([, v]) => v !== undefined))).toEqual(parts);
  });
});

describe('inside the shell', () => {
  it('resolves with the answer as it came, null included', async () => {
    const api = await loadInShell(async (command) => (command === 'delete_bill' ? null : { id: 7 }));
    expect(api.inShell).toBe(true);
    await expect(api.Api.listAccounts()).resolves.toEqual({ id: 7 });
    await expect(api.Api.deleteBill(7)).resolves.toBeNull();
  });

  it.each([
    ['an ApiError object keeps its code and uses its detail',
      { code: 'confirm_required', detail: 'cc_set_mode: confirm_required (2 rows)' },
      'cc_set_mode: confirm_required (2 rows)', 'confirm_required'],
    ['an object with a code and no detail uses the code as its text',
      { code: 'error' }, 'error', 'error'],
    ['an object with a null detail uses the code as its text',
      { code: 'error', detail: null }, 'error', 'error'],
    ['the back end\'s code is never re-classified',
      { code: 'error', detail: 'text mentioning confirm_required' }, 'text mentioning confirm_required', 'error'],
    ['a plain refusal text is never classified',
      "budget is below the cards' combined minimum payments", "budget is below the cards' combined minimum payments",
      'error'],
    ['the shell\'s own refusal text gets the code error',
      'Command List_accounts not found', 'Command List_accounts not found', 'error'],
    ['any other value becomes its JSON text', [1, 'a'], '[1,"a"]', 'error'],
    ['a number becomes its JSON text', 42, '42', 'error'],
  ])('%s', async (_name, rejected, message, code) => {
    const api = await loadInShell(async () => {
      throw rejected;
    });
    const err = await api.Api.getSettings().then(
      () => expect.unreachable('the call should fail'),
      (e: unknown) => e as { message: string; detail: string; code: string },
    );
    expect(err).toBeInstanceOf(Error);
    expect(err.message).toBe(message);
    expect(err.detail).toBe(message);
    expect(err.code).toBe(code);
  });

  it('reads the rule, the field and the bounds of a refusal', async () => {
    const api = await loadInShell(async () => {
      throw { code: 'error', detail: 'create_bill: default_amount must be between 0 and 9', reason: 'refused',
        message: 'default_amount must be between 0 and 9', rule: 'out_of_range', field: 'default_amount', low: 0, high: 9 };
    });
    await expect(api.Api.createBill({ label: 'Gym', default_amount: 99, start_month: '2026-01-01' })).rejects.toMatchObject({
      code: 'error', detail: 'create_bill: default_amount must be between 0 and 9', reason: 'refused',
      text: 'default_amount must be between 0 and 9', rule: 'out_of_range', field: 'default_amount', low: 0, high: 9,
    });
  });

  it('passes a JavaScript error on unchanged', async () => {
    const original = new TypeError('boom');
    const api = await loadInShell(async () => {
      throw original;
    });
    await expect(api.Api.listBills()).rejects.toBe(original);
  });

  it.each([
    ['runProjection without a request', (a: ModApi) => a.runProjection(), 'project', { req: {} }],
    ['runProjection with null', (a: ModApi) => a.runProjection(null), 'project', { req: {} }],
    ['runProjection with a request', (a: ModApi) => a.runProjection({ sandbox_id: 2 }), 'project',
      { req: { sandbox_id: 2 } }],
    ['getThisMonth without a month', (a: ModApi) => a.getThisMonth(), 'this_month', {}],
    ['getThisMonth with an empty month', (a: ModApi) => a.getThisMonth(''), 'this_month', {}],
    ['getThisMonth with a month', (a: ModApi) => a.getThisMonth('2025-03-01'), 'this_month', { month: '2025-03-01' }],
    ['markComplete without a month', (a: ModApi) => a.markComplete('bill', 4), 'mark_complete',
      { eventType: 'bill', eventId: 4 }],
    ['markIncomplete with a month', (a: ModApi) => a.markIncomplete('income', 5, '2025-03-01'), 'mark_incomplete',
      { eventType: 'income', eventId: 5, month: '2025-03-01' }],
    ['listSwitches without a sandbox', (a: ModApi) => a.listSwitches(), 'list_switches', { sandboxId: null }],
    ['listOneTimeIncome without a sandbox', (a: ModApi) => a.listOneTimeIncome(), 'list_one_time_income',
      { sandboxId: null }],
    ['listOneTimeExpenses with null', (a: ModApi) => a.listOneTimeExpenses(null), 'list_one_time_expenses',
      { sandboxId: null }],
    ['listOneTimeTransfers with sandbox 0', (a: ModApi) => a.listOneTimeTransfers(0), 'list_one_time_transfers',
      { sandboxId: 0 }],
    ['upsertOverride', (a: ModApi) => a.upsertOverride(3, 12, { amount: 9.5 }), 'upsert_bill_override',
      { billId: 3, monthNumber: 12, body: { amount: 9.5 } }],
  ])('%s sends the right command and argument object', async (_name, callIt, command, args) => {
    const seen: Array<[string, unknown]> = [];
    const api = await loadInShell(async (c, a) => {
      seen.push([c, a]);
      return null;
    });
    await callIt(api.Api);
    expect(seen).toEqual([[command, args]]);
  });
});

type ModApi = ApiModule['Api'];

function jsonResponse(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

describe('outside the shell (HTTP)', () => {
  it.each([
    ['runProjection without a request', (a: ModApi) => a.runProjection(), 'POST', '/projection', '{}'],
    ['getSettings', (a: ModApi) => a.getSettings(), 'GET', '/settings', undefined],
    ['listSwitches without a sandbox', (a: ModApi) => a.listSwitches(), 'GET', '/scenario_switches', undefined],
    ['listOneTimeIncome with a sandbox', (a: ModApi) => a.listOneTimeIncome(4), 'GET', '/one_time_income?sandbox_id=4',
      undefined],
    ['getThisMonth without a month', (a: ModApi) => a.getThisMonth(), 'GET', '/this_month', undefined],
    ['markComplete without a month', (a: ModApi) => a.markComplete('bill', 4), 'POST',
      '/this_month/complete?event_type=bill&event_id=4', undefined],
    ['markIncomplete with a month', (a: ModApi) => a.markIncomplete('bill', 4, '2025-03-01'), 'DELETE',
      '/this_month/complete?event_type=bill&event_id=4&month=2025-03-01', undefined],
    ['listSpending puts the month in the query', (a: ModApi) => a.listSpending(2, '2025-03-01'), 'GET',
      '/bills/2/spending?month=2025-03-01', undefined],
    ['updateBill sends its body', (a: ModApi) => a.updateBill(9, { label: 'Rent' }), 'PATCH', '/bills/9',
      '{"label":"Rent"}'],
  ])('%s', async (_name, callIt, method, path, body) => {
    const calls: Array<[string, RequestInit]> = [];
    const api = await loadOutsideShell(async (url, init) => {
      calls.push([url, init]);
      return jsonResponse(200, []);
    });
    expect(api.inShell).toBe(false);
    await callIt(api.Api);
    expect(calls).toHaveLength(1);
    const [url, init] = calls[0];
    expect(url).toBe(`http://127.0.0.1:8000${path}`);
    expect(init.method).toBe(method);
    expect(init.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(init.body).toBe(body);
  });

  it('yields null for 204 without reading the body', async () => {
    const api = await loadOutsideShell(async () => new Response(null, { status: 204 }));
    await expect(api.Api.deleteAccount(1)).resolves.toBeNull();
  });

  it('yields the parsed JSON of a success', async () => {
    const api = await loadOutsideShell(async () => jsonResponse(201, { id: 3, name: 'Checking' }));
    await expect(api.Api.createAccount({ name: 'Checking' })).resolves.toEqual({ id: 3, name: 'Checking' });
  });

  it.each([
    ['a detail list joins its msg texts', 422, { detail: [{ msg: 'a' }, { msg: 'b' }] }, 'a; b', 'error'],
    ['an empty object gives the status', 500, {}, 'HTTP 500', 'error'],
    ['a null detail gives the status', 400, { detail: null }, 'HTTP 400', 'error'],
    ['the body\'s code is kept', 400,
      { code: 'confirm_required', detail: 'cc_set_mode: 2 rows' }, 'cc_set_mode: 2 rows', 'confirm_required'],
    ['a text that quotes a code keeps the body\'s code', 400,
      { code: 'error', detail: 'create_bill: invalid: bad month: confirm_required' },
      'create_bill: invalid: bad month: confirm_required', 'error'],
    ['a detail without a code is a plain error', 400,
      { detail: "budget below the cards' combined minimum payments" },
      "budget below the cards' combined minimum payments", 'error'],
    ['a JSON null body gives the status', 503, null, 'HTTP 503', 'error'],
  ])('%s', async (_name, status, body, message, code) => {
    const api = await loadOutsideShell(async () => jsonResponse(status, body));
    await expect(api.Api.listAccounts()).rejects.toMatchObject({ message, detail: message, code });
  });

  it('reads the rule and the field of a refused request', async () => {
    const api = await loadOutsideShell(async () => jsonResponse(404, {
      code: 'error', detail: 'update_bill: invalid: bill 4 not found', reason: 'invalid', message: 'bill 4 not found',
      rule: 'not_found', field: 'bill',
    }));
    const refused = await api.Api.updateBill(4, { label: 'Rent' }).catch((e: unknown) => e);
    expect(refused).toMatchObject({ code: 'error', reason: 'invalid', text: 'bill 4 not found', rule: 'not_found', field: 'bill' });
    expect(refused).not.toHaveProperty('low');
  });

  it('names a missing bridge in words, as a person reads it', async () => {
    const api = await loadOutsideShell(async () => jsonResponse(200, []));
    const { plainError } = await import('./format/errors');
    const failure = await api.invoke('list_bills', {}).catch((e: unknown) => e);
    expect(plainError(failure)).toBe("The desktop shell's command bridge is not available (command list bills).");
  });

  it('passes the JSON parser\'s error on unchanged for a body that is not JSON', async () => {
    const api = await loadOutsideShell(async () => new Response('<html>oops</html>', { status: 200 }));
    await expect(api.Api.listBills()).rejects.toBeInstanceOf(SyntaxError);
  });

  it('passes a network failure on unchanged', async () => {
    const failure = new TypeError('fetch failed');
    const api = await loadOutsideShell(async () => {
      throw failure;
    });
    await expect(api.Api.listBills()).rejects.toBe(failure);
  });
});
