// One section of the checklist: its title, the current month's progress, its
// add buttons and its rows.
import type { ReactNode } from 'react';
import type { Section, SectionId } from './sections';

const addTitles: Partial<Record<SectionId, string>> = {
  one_time_income: 'Add one-time event',
  one_time_expense: 'Add one-time event',
  one_time_transfer: 'Add transfer',
};

const addTexts: Partial<Record<SectionId, string>> = {
  one_time_income: 'Add a one-time income event',
  one_time_expense: 'Add a one-time expense',
  one_time_transfer: 'Add a transfer',
};

export interface ChecklistSectionProps {
  section: Section;
  isCurrent: boolean;
  onAdd: () => void;
  // The list of its rows, when it has any.
  children: ReactNode;
}

export function ChecklistSection({ section, isCurrent, onAdd, children }: ChecklistSectionProps) {
  const count = section.rows.length;
  if (count === 0 && !section.addable) return null;
  const open = section.rows.filter((r) => !r.item.completed).length;
  return (
    <section className="cf-section" data-section={section.id} aria-label={section.title}>
      <div className="cf-section-head">
        <h3 className="cf-section-title">{section.title}</h3>
        {isCurrent && count > 0 && (
          <span className="cf-section-progress">{open === 0 ? 'All done ✓' : `${open} of ${count} pending`}</span>
        )}
        {section.addable && (
          <button type="button" className="cf-add" title={addTitles[section.id]} aria-label={addTitles[section.id]} onClick={onAdd}>
            ＋
          </button>
        )}
      </div>
      {count > 0 ? (
        children
      ) : (
        <button type="button" className="cf-add-wide" onClick={onAdd}>
          <span aria-hidden="true">＋</span> {addTexts[section.id]}
        </button>
      )}
    </section>
  );
}
