// The attack order the user arranges: one row per card, dragged by its
// handle with the pointer or the keyboard.
import { memo } from 'react';
import { formatMoney } from '../../format/money';
import { SortableList, type DragHandle } from '../../widgets/SortableList';
import { monthlyPayment, type PruneCandidate } from './prune';

export function AttackOrderItem({ card, position, handle }: { card: PruneCandidate; position: number; handle: DragHandle }) {
  return (
    <div className="prune-attack-item">
      <span className="prune-position mono">{position + 1}</span>
      <span className="prune-card-name">{card.name}</span>
      <span className="prune-figures mono">
        {formatMoney(card.current_balance)}{' · '}{formatMoney(monthlyPayment(card))}/mo
      </span>
      {handle}
    </div>
  );
}

export const AttackOrderList = memo(function AttackOrderList({ cards, onMove }: {
  cards: readonly PruneCandidate[];
  onMove: (from: number, to: number) => void;
}) {
  return (
    <SortableList
      items={cards}
      idOf={(card) => card.id}
      onMove={onMove}
      className="prune-attack-list"
      renderItem={(card, index, handle) => <AttackOrderItem card={card} position={index} handle={handle} />}
    />
  );
});
