// Sample content is only for a plain browser; the desktop shell gets none.
export function SeedData() {
  return null;
}
