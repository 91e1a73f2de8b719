import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles.css';
import './theme.css';
import './widgets/widgets.css';
import './shell/shell.css';
import { AppShell } from './shell/AppShell';
import { applyTheme, readTheme } from './shell/theme';
import { AppProvider } from './store/AppProvider';
import { viewTable } from './views/viewTable';

// The theme is on the root element before anything is drawn.
applyTheme(readTheme());

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppProvider>
        <AppShell views={viewTable} />
      </AppProvider>
    </StrictMode>,
  );
}
