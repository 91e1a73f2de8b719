// The loading mark.
const spinnerSizes = { sm: 14, md: 24, lg: 40 } as const;

export function Spinner({ size = 'md' }: { size?: keyof typeof spinnerSizes }) {
  const px = spinnerSizes[size];
  return <span className={`spinner spinner-${size}`} style={{ width: px, height: px }} role="progressbar" aria-label="Loading" />;
}
