// The world's name from the project row; the world-title module supplies it.
export function useWorldName(): string {
  return "";
}
