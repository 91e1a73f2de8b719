// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Account, Projection, Settings } from '../answers';
import { AppProvider, useApp, type AppContextValue, type StoreApi } from '../store/AppProvider';
import { AppShell, type ViewProps, type ViewTable } from './AppShell';
import { DashboardView } from '../views/dashboard/DashboardView';
import { useUnsavedCheck } from '../widgets/unsaved';

// Partial rows, handed over as the answer types they stand for.
function fakeApi(accounts: unknown[] = []): StoreApi {
  return {
    getSettings: async () => ({ id: 1 }) as Settings,
    listAccounts: async () => accounts as Account[],
    listScenarios: async () => [],
    listBills: async () => [],
    runProjection: async () => ({ months: {} }) as Projection,
  };
}

// Probe views record each mount with the props they were given.
const mounts: string[] = [];
function probe(name: string) {
  return function ProbeView({ initialMonth }: ViewProps) {
    useEffect(() => {
      mounts.push(`${name}:${initialMonth ?? ''}`);
    }, [initialMonth]);
    return <div data-testid="view">{name}</div>;
  };
}

let store: AppContextValue;
let navigate: ViewProps['navigateTo'];
function Dashboard(props: ViewProps) {
  store = useApp();
  navigate = props.navigateTo;
  return <div data-testid="view">dashboard</div>;
}

const views: ViewTable = { dashboard: Dashboard, cashflow: probe('cashflow'), accounts: probe('accounts') };

async function renderShell(table: ViewTable = views, api: StoreApi = fakeApi()) {
  render(
    <AppProvider api={api}>
      <AppShell views={table} />
    </AppProvider>,
  );
  await screen.findByRole('navigation');
}

const navButton = (label: string) => screen.getByRole('button', { name: new RegExp(label) });
const activeLabels = () =>
  [...document.querySelectorAll('.nav-item.is-active .nav-label')].map((e) => e.textContent);

beforeEach(() => {
  mounts.length = 0;
  localStorage.clear();
});
afterEach(cleanup);

describe('navigation', () => {
  it('lists the eight views in order with Settings apart at the foot', async () => {
    await renderShell();
    const labels = [...document.querySelectorAll('.sidebar-nav .nav-label')].map((e) => e.textContent);
    expect(labels).toEqual(['Dashboard', 'Cash Flow', 'Accounts', 'Income', 'Bills', 'Events', 'Prune', 'Harvest']);
    expect(document.querySelector('.sidebar-foot')!.textContent).toBe('⚙Settings');
    expect(activeLabels()).toEqual(['Dashboard']);
  });

  it('shows the chosen view, and an empty area for views not built yet', async () => {
    await renderShell();
    fireEvent.click(navButton('Accounts'));
    expect(screen.getByTestId('view').textContent).toBe('accounts');
    expect(activeLabels()).toEqual(['Accounts']);
    fireEvent.click(navButton('Settings'));
    expect(screen.queryByTestId('view')).toBeNull();
    expect(activeLabels()).toEqual(['Settings']);
  });

  it('an unknown view id shows the Dashboard with no entry marked', async () => {
    await renderShell();
    fireEvent.click(navButton('Accounts'));
    act(() => store.setView('nowhere'));
    expect(screen.getByTestId('view').textContent).toBe('dashboard');
    expect(activeLabels()).toEqual([]);
  });

  it('every navigation to Cash Flow rebuilds it on the month given, none meaning the current month', async () => {
    await renderShell();
    act(() => navigate('cashflow', { month: '2027-03-01' }));
    expect(mounts).toEqual(['cashflow:2027-03-01']);
    fireEvent.click(navButton('Cash Flow'));
    fireEvent.click(navButton('Cash Flow'));
    expect(mounts).toEqual(['cashflow:2027-03-01', 'cashflow:', 'cashflow:']);
    // Other views are not rebuilt by a second click.
    fireEvent.click(navButton('Accounts'));
    fireEvent.click(navButton('Accounts'));
    expect(mounts.filter((m) => m.startsWith('accounts'))).toHaveLength(1);
  });
});

describe('the welcome screen', () => {
  it('greets an empty database and leads to Accounts', async () => {
    await renderShell({ dashboard: DashboardView, accounts: probe('accounts') });
    expect(screen.getByRole('heading', { name: 'Welcome to Tillora' })).toBeTruthy();
    const link = screen.getByRole('link');
    expect([link.getAttribute('target'), link.getAttribute('rel')]).toEqual(['_blank', 'noopener noreferrer']);
    fireEvent.click(screen.getByRole('button', { name: 'Add your first account' }));
    expect(screen.getByTestId('view').textContent).toBe('accounts');
    expect(screen.queryByText('Welcome to Tillora')).toBeNull();
  });

  it('is not shown once there is an account', async () => {
    await renderShell({ dashboard: DashboardView }, fakeApi([{ id: 1, name: 'Checking', type: 'checking', current_balance: 0 }]));
    expect(screen.queryByText('Welcome to Tillora')).toBeNull();
  });
});

describe('boot screen', () => {
  it('shows only the logo and a spinner while the boot load runs', () => {
    const never = () => new Promise<never>(() => {});
    render(
      <AppProvider api={{ getSettings: never, listAccounts: never, listScenarios: never, listBills: never, runProjection: never }}>
        <AppShell views={views} />
      </AppProvider>,
    );
    expect(screen.getByRole('img', { name: 'Tillora' }).className).toBe('boot-logo');
    expect(screen.getByRole('progressbar').className).toContain('spinner-lg');
    expect(screen.queryByRole('navigation')).toBeNull();
  });
});

it('the sidebar logo keeps the o under a flower', async () => {
  await renderShell();
  const logo = document.querySelector('.sidebar .logo-text')!;
  expect(logo.textContent).toBe('Tillo🌸ra');
  expect(logo.querySelector('.logo-o .logo-flower')!.textContent).toBe('🌸');
});

// Quitting the desktop window asks the page first (the shell calls
// `tilloraAskBeforeQuit`), and the page asks the person as leaving a view does.
describe('quitting the window', () => {
  function Typing() {
    useUnsavedCheck(() => true);
    return <div data-testid="view">typing</div>;
  }
  const posted: unknown[] = [];
  beforeEach(() => {
    posted.length = 0;
    window.webkit = { messageHandlers: { tilloraQuit: { postMessage: (m: unknown) => posted.push(m) } } };
  });
  afterEach(() => {
    delete window.webkit;
  });
  const question = () => screen.queryByRole('alertdialog', { name: 'You have changes that are not saved. Discard them?' });

  it('with nothing typed, lets the window close without a question', async () => {
    await renderShell();
    expect(window.tilloraAskBeforeQuit?.()).toBe(false);
    expect(question()).toBeNull();
  });

  it('with typed changes, asks; keeping them keeps the window, discarding them closes it', async () => {
    await renderShell({ ...views, dashboard: Typing });
    let asking: boolean | undefined;
    act(() => {
      asking = window.tilloraAskBeforeQuit?.();
    });
    expect(asking).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Keep editing' }));
    expect(question()).toBeNull();
    expect(posted).toEqual([]);
    expect(screen.getByTestId('view').textContent).toBe('typing');

    act(() => {
      window.tilloraAskBeforeQuit?.();
    });
    fireEvent.click(screen.getByRole('button', { name: 'Discard changes' }));
    expect(posted).toEqual([null]);
  });

  it('is no longer answered once the shell is gone', async () => {
    await renderShell();
    cleanup();
    expect(window.tilloraAskBeforeQuit).toBeUndefined();
  });
});

// In a browser, a reload or Back would drop what is typed: the page asks the
// browser to confirm (beforeunload cancelled) while anything typed is held,
// and lets the page go at once otherwise.
describe('a reload or Back in a browser', () => {
  function Typing() {
    useUnsavedCheck(() => true);
    return <div>typing</div>;
  }
  const leave = () => {
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  };

  it('asks while typed changes are held, and only then', async () => {
    await renderShell({ ...views, dashboard: Typing });
    expect(leave()).toBe(true);
    cleanup();
    await renderShell();
    expect(leave()).toBe(false);
  });

  it('is no longer asked once the shell is gone', async () => {
    await renderShell();
    cleanup();
    // Changes held by a form outside any shell ask nothing of the browser.
    render(<Typing />);
    expect(leave()).toBe(false);
  });
});
