// The frame of the interface: the boot screen until the store is loaded,
// then the sidebar, one view at a time in the main area, and the
// notification line.
//
// Switching views unmounts the old one, so every view loads its data afresh
// when shown. Each navigation to Cash Flow raises a counter that is part of
// the view's key, so it is rebuilt on the month it is given even when it is
// already shown.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ComponentType } from 'react';
import { useApp } from '../store/AppProvider';
import { DiscardDialog } from '../widgets/overlays';
import { Toast } from '../widgets/Toast';
import { keepFocusOnPage } from '../widgets/layers';
import { answerQuitRequests, askBeforeUnload, hasUnsavedChanges, quitWindow } from '../widgets/unsaved';
import { BootErrorScreen, BootScreen } from './BootScreens';
import { Logo } from './Logo';
import { navItems, settingsNavItem, shownView, type NavItem, type ViewId } from './navItems';
import type { NavigateTo, NavParams, ViewProps } from './viewProps';

export type { NavigateTo, NavParams, ViewProps } from './viewProps';

// The views by id (the page's is `viewTable` of the views folder); a view
// that is not in the table leaves the main area empty.
export type ViewTable = Partial<Record<ViewId, ComponentType<ViewProps>>>;

function NavButton({ item, active, onClick }: { item: NavItem; active: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      className={`nav-item${active ? ' is-active' : ''}`}
      aria-current={active ? 'page' : undefined}
      onClick={onClick}
    >
      <span className="nav-icon" aria-hidden="true">{item.icon}</span>
      <span className="nav-label">{item.label}</span>
    </button>
  );
}

export function AppShell({ views }: { views: ViewTable }) {
  const { loading, bootError, retryBoot, activeView, setView, notification } = useApp();
  const [navParams, setNavParams] = useState<Record<string, NavParams>>({});
  const [cashflowVisits, setCashflowVisits] = useState(0);

  const go = useCallback(
    (view: string, params: NavParams) => {
      setNavParams((p) => ({ ...p, [view]: params }));
      if (view === 'cashflow') setCashflowVisits((n) => n + 1);
      setView(view);
    },
    [setView],
  );
  // Leaving a view unmounts it with whatever was typed in it: while anything
  // typed is unsaved, the navigation waits for the person's answer.
  const [pending, setPending] = useState<{ view: string; params: NavParams } | null>(null);
  const navigateTo = useCallback<NavigateTo>(
    (view, params = {}) => {
      if (hasUnsavedChanges()) setPending({ view, params });
      else go(view, params);
    },
    [go],
  );

  useEffect(() => askBeforeUnload(), []);
  // Quitting the window asks as leaving a view does.
  const [quitting, setQuitting] = useState(false);
  useEffect(() => answerQuitRequests(() => setQuitting(true)), []);
  useEffect(() => keepFocusOnPage(), []);

  // A view opens at its top, not at the scroll position of the one before.
  const main = useRef<HTMLElement>(null);
  const shownKey = `${activeView}-${cashflowVisits}`;
  useLayoutEffect(() => {
    if (main.current) main.current.scrollTop = 0;
  }, [shownKey]);

  if (loading) return <BootScreen />;
  if (bootError !== null) return <BootErrorScreen error={bootError} onRetry={retryBoot} />;

  const viewId = shownView(activeView);
  const View = views[viewId];
  const month = navParams[viewId]?.month;
  // Also on the main area, so a test sees which month a view was opened on.
  const initialMonth = viewId === 'cashflow' && typeof month === 'string' ? month : undefined;

  return (
    <div className="app">
      <nav className="sidebar">
        <div className="sidebar-logo"><Logo /></div>
        <div className="sidebar-nav">
          {navItems.map((item) => (
            <NavButton key={item.id} item={item} active={activeView === item.id} onClick={() => navigateTo(item.id)} />
          ))}
        </div>
        <div className="sidebar-foot">
          <NavButton
            item={settingsNavItem}
            active={activeView === settingsNavItem.id}
            onClick={() => navigateTo(settingsNavItem.id)}
          />
        </div>
      </nav>
      <main ref={main} className="main" data-view={viewId} data-month={initialMonth}>
        {View && (
          <View
            key={viewId === 'cashflow' ? `cashflow-${cashflowVisits}` : viewId}
            navigateTo={navigateTo}
            initialMonth={initialMonth}
            openAdd={navParams[viewId]?.add === true}
          />
        )}
      </main>
      {notification && <Toast message={notification.message} kind={notification.kind} />}
      {quitting && !pending && (
        <DiscardDialog
          onKeep={() => setQuitting(false)}
          onDiscard={() => {
            setQuitting(false);
            quitWindow();
          }}
        />
      )}
      {pending && (
        <DiscardDialog
          onKeep={() => setPending(null)}
          onDiscard={() => {
            setPending(null);
            go(pending.view, pending.params);
          }}
        />
      )}
    </div>
  );
}
