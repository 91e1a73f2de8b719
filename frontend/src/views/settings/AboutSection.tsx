// Settings' about rows: the version and where the page reaches the back end.
import { HTTP_BASE, inShell } from '../../api';

export function AboutSection() {
  return (
    <section className="card settings-section">
      <h2 className="settings-heading">About</h2>
      <dl className="about-rows">
        <dt>App</dt>
        <dd>🌸 Tillora</dd>
        <dt>Version</dt>
        <dd className="mono">1.0.0-beta.1</dd>
        <dt>API endpoint</dt>
        <dd className="mono">{inShell ? 'In-window bridge (no network port)' : HTTP_BASE.replace(/^https?:\/\//, '')}</dd>
        <dt>Database</dt>
        <dd className="mono">SQLite</dd>
      </dl>
    </section>
  );
}
