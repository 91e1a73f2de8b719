// The text a failure shows: an Error's message (the back end's refusals are
// ApiErrors whose message is its text), a text as it is, anything else as its
// JSON text.
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}
