// A short burst of flowers that celebrates a saved change. Placed over its
// parent element, or fixed on the window when `fixed` is set.

const flowers = [
  { emoji: '🌸', delay: 0, dx: -30, dy: -55 },
  { emoji: '🌼', delay: 60, dx: 20, dy: -65 },
  { emoji: '🌷', delay: 30, dx: -10, dy: -70 },
  { emoji: '🌸', delay: 90, dx: 35, dy: -50 },
  { emoji: '🌼', delay: 15, dx: -40, dy: -60 },
] as const;

export function FlowerBurst({ active, fixed = false }: { active: boolean; fixed?: boolean }) {
  if (!active) return null;
  return (
    <span className={`flower-burst${fixed ? ' flower-burst-fixed' : ''}`} aria-hidden="true">
      {flowers.map((f, i) => (
        <span
          key={i}
          className="flower-burst-flower"
          style={{ animationDelay: `${f.delay}ms`, '--dx': `${f.dx}px`, '--dy': `${f.dy}px` } as React.CSSProperties}
        >
          {f.emoji}
        </span>
      ))}
    </span>
  );
}
