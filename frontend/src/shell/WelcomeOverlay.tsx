// The first-run screen, over everything, while nothing is stored yet.
import { Button } from '../widgets/Button';

export const PRODUCT_SITE = 'https://tillora.app';

export function WelcomeOverlay({ onGetStarted }: { onGetStarted: () => void }) {
  return (
    <div className="welcome-overlay">
      <div className="welcome-card">
        <div className="welcome-emoji" aria-hidden="true">🌸</div>
        <h1 className="welcome-title">Welcome to Tillora</h1>
        <p className="welcome-text">
          Tillora forecasts your financial future — not your spending history.
          <br />
          Set up your accounts, income, and bills once, then watch your forecast grow.
        </p>
        <p className="welcome-small">The first step is to plant a seed — add your first account.</p>
        <Button onClick={onGetStarted}>Add your first account</Button>
        <a className="welcome-link" href={PRODUCT_SITE} target="_blank" rel="noopener noreferrer">
          {PRODUCT_SITE.replace(/^https:\/\//, '')}
        </a>
      </div>
    </div>
  );
}
