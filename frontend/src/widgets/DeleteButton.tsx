// "Delete", asking the question first; the deletion runs once it is confirmed.
import { useState } from 'react';
import { Button } from './Button';
import { ConfirmDialog } from './overlays';

export interface DeleteButtonProps {
  question: string;
  onConfirm: () => void;
  disabled?: boolean;
}

export function DeleteButton({ question, onConfirm, disabled }: DeleteButtonProps) {
  const [asking, setAsking] = useState(false);
  return (
    <>
      <Button variant="danger" onClick={() => setAsking(true)} disabled={disabled}>Delete</Button>
      {asking && (
        <ConfirmDialog
          message={question}
          onCancel={() => setAsking(false)}
          onConfirm={() => {
            setAsking(false);
            onConfirm();
          }}
        />
      )}
    </>
  );
}
