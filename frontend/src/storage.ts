// The web view's local storage, where the interface keeps its own
// preferences. Storage that fails (disabled, full, a sandboxed page) reads as
// nothing stored, and a failed write is ignored: a preference is never worth
// an error in front of the user.

export function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStorage(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // ignored, see above
  }
}

// A stored JSON list; null when nothing is stored or the text is not a JSON
// list.
export function readJsonList(text: string | null): unknown[] | null {
  if (text === null) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

// Lists of ids are stored as JSON lists of texts.
export function idListText(ids: readonly (string | number)[]): string {
  return JSON.stringify(ids.map(String));
}
