// The first-run screen, over everything, while nothing is stored yet.
import { useId } from 'react';
import { Button } from '../widgets/Button';
import { useLayer } from '../widgets/layers';

export const PRODUCT_SITE = 'https://tillora.app';

// The screen is the page's only layer while it shows: the focus starts on its
// button and Tab stays inside it, never passing the sidebar it covers.
export function WelcomeOverlay({ onGetStarted }: { onGetStarted: () => void }) {
  const layer = useLayer<HTMLDivElement>(true, () => undefined, { trap: true });
  const titleId = useId();
  return (
    <div className="welcome-overlay">
      <div ref={layer.ref} className="welcome-card" role="dialog" aria-modal="true" aria-labelledby={titleId} tabIndex={-1}>
        <div className="welcome-emoji" aria-hidden="true">🌸</div>
        <h1 className="welcome-title" id={titleId}>Welcome to Tillora</h1>
        <p className="welcome-text">
          Tillora forecasts your financial future — not your spending history.
          <br />
          Set up your accounts, income, and bills once, then watch your forecast grow.
        </p>
        <p className="welcome-small">The first step is to plant a seed — add your first account.</p>
        <Button onClick={onGetStarted} autoFocus>Add your first account</Button>
        <a className="welcome-link" href={PRODUCT_SITE} target="_blank" rel="noopener noreferrer">
          {PRODUCT_SITE.replace(/^https:\/\//, '')}
        </a>
      </div>
    </div>
  );
}
