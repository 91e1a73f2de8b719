// The product word, its letter o replaced by a cherry blossom. The letter
// stays (hidden) so the word keeps its width.
export function Logo({ className = 'logo-text' }: { className?: string }) {
  return (
    <span className={className} aria-label="Tillora" role="img">
      <span aria-hidden="true">
        Till
        <span className="logo-o">
          <span className="logo-o-letter">o</span>
          <span className="logo-flower">🌸</span>
        </span>
        ra
      </span>
    </span>
  );
}
