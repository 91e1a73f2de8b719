// The question a mode switch asks before it deletes anything, with the
// lines of what it deletes (read by `useModeSwitchLoss`).
import type { ReactNode } from 'react';

export function ModeSwitchQuestion({ name, lines }: { name: string; lines: readonly string[] }): ReactNode {
  return (
    <>
      <p>Changing how {name} is paid deletes:</p>
      <ul className="loss-list">
        {lines.map((line) => <li key={line}>{line}</li>)}
      </ul>
      <p>Continue?</p>
    </>
  );
}
