import { useContext, useId, useState } from 'react';
import type { Milestone, Sandbox } from '../../answers';
import { FormFooter } from '../../widgets/FormFooter';
import { Field, TextInput } from '../../widgets/form';
import { AdvancedOptions } from '../../widgets/AdvancedOptions';
import { useFields } from '../../widgets/useFields';
import { useSubmit } from '../../widgets/useSubmit';
import { WorkspaceSelect } from '../../widgets/WorkspaceSelect';
import {
  emptyMilestoneForm, milestoneBody, milestoneEmojis, milestoneFormFrom, milestoneReasons, milestoneUpdateBody,
  pickEmoji, type MilestoneBody, type MilestoneForm as Form,
} from './eventsRules';
import { FieldsLocked } from '../../widgets/unsaved';
import { shownReason } from '../../format/inputRules';

// An edit's body holds only what changed.
export type MilestoneFormProps = {
  sandboxes: readonly Sandbox[];
  onCancel: () => void;
} & (
  | { initial: null; onSave: (body: MilestoneBody) => Promise<void> }
  | { initial: Milestone; onSave: (body: Partial<MilestoneBody>) => Promise<void> }
);

export function MilestoneForm(props: MilestoneFormProps) {
  const { initial, sandboxes, onCancel } = props;
  const [first] = useState<Form>(() => (initial ? milestoneFormFrom(initial) : emptyMilestoneForm));
  const { fields: form, setFields: setForm, set } = useFields<Form>(() => first);
  const { busy, error, submit } = useSubmit();
  // The emoji is kept as typed: one over the limit is refused with its reason,
  // never cut.
  const locked = useContext(FieldsLocked);
  const emojiLabel = useId();
  // Each field's reason stands beside it once something is typed in it, and
  // every one once Save was pressed; Save then stores nothing and says why.
  const reasons = milestoneReasons(form);
  const [tried, setTried] = useState(false);
  const why = (key: 'label' | 'date' | 'notes') => (tried ? reasons[key] : shownReason(reasons[key], form[key], first[key]));

  const save = () => {
    setTried(true);
    if (props.initial) {
      const { onSave } = props;
      const read = milestoneUpdateBody(form, first);
      if ('body' in read) void submit(() => onSave(read.body));
    } else {
      const { onSave } = props;
      const read = milestoneBody(form);
      if ('body' in read) void submit(() => onSave(read.body));
    }
  };

  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <p className="form-hint">
        Milestones mark life moments on your forecast charts — retirement, graduation, a move. They don't affect the
        numbers, just give you landmarks.
      </p>
      <Field label="Label" required error={why('label')}>
        <TextInput value={form.label} onChange={set('label')} placeholder="Retire, Graduate, Move to Austin…" autoFocus />
      </Field>
      {/* A text field, not the browser's date input: that one empties itself
          for a day that does not exist (29 February 2027) without a word, so
          the day typed could be neither kept nor refused with its reason. */}
      <Field label="Date" required hint="YYYY-MM-DD. Day is stored for display; month drives chart placement" error={why('date')}>
        <TextInput value={form.date} onChange={set('date')} placeholder="YYYY-MM-DD" />
      </Field>
      {/* Not a <label>: a click on its text would choose the palette's first emoji. */}
      <div className="field">
        <div className="field-label">
          <span className="field-label-text" id={emojiLabel}>Emoji</span>
          <div className="emoji-palette" role="group" aria-labelledby={emojiLabel}>
            {milestoneEmojis.map((e) => (
              <button
                type="button"
                key={e}
                className={`emoji-choice${form.emoji === e ? ' is-chosen' : ''}`}
                aria-pressed={form.emoji === e}
                onClick={() => setForm((f) => ({ ...f, emoji: pickEmoji(f.emoji, e) }))}
              >
                {e}
              </button>
            ))}
          </div>
          <input
            className="input"
            type="text"
            aria-labelledby={emojiLabel}
            value={form.emoji}
            placeholder="Or type any emoji…"
            readOnly={locked}
            onChange={(ev) => set('emoji')(ev.target.value)}
          />
        </div>
        {reasons.emoji ? (
          <div className="field-error">{reasons.emoji}</div>
        ) : (
          <div className="field-hint">Optional — shown on chart markers</div>
        )}
      </div>
      <Field label="Show on" hint="Global milestones appear on the Dashboard. Harvest milestones appear per scenario.">
        <WorkspaceSelect
          value={form.sandbox_session_id}
          onChange={set('sandbox_session_id')}
          sandboxes={sandboxes}
          liveLabel="Global (Dashboard)"
          sandboxLabel={(label) => `${label} (Harvest)`}
        />
      </Field>
      <AdvancedOptions defaultOpen={reasons.notes !== null}>
        <Field label="Notes" error={why('notes')}>
          <TextInput value={form.notes} onChange={set('notes')} />
        </Field>
      </AdvancedOptions>
      <FormFooter error={error} busy={busy} saveLabel={'Save milestone'} onCancel={onCancel} />
    </form>
  );
}
