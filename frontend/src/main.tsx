import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles.css';

// The views render into #root; until they exist the root stays empty.
function App() {
  return null;
}

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
