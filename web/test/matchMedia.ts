// jsdom has no matchMedia; tests get a controllable one. `setMedia` changes
// which queries match and notifies their listeners.
type Listener = (event: { matches: boolean; media: string }) => void;

let matching = new Set<string>();
const lists = new Map<string, { listeners: Set<Listener> }>();

export function installMatchMedia(initial: string[] = []): void {
  matching = new Set(initial);
  lists.clear();
  window.matchMedia = ((query: string) => {
    const entry = lists.get(query) ?? { listeners: new Set<Listener>() };
    lists.set(query, entry);
    return {
      media: query,
      get matches() {
        return matching.has(query);
      },
      onchange: null,
      addEventListener: (_: string, l: Listener) => entry.listeners.add(l),
      removeEventListener: (_: string, l: Listener) => entry.listeners.delete(l),
      addListener: (l: Listener) => entry.listeners.add(l),
      removeListener: (l: Listener) => entry.listeners.delete(l),
      dispatchEvent: () => true,
    } as unknown as MediaQueryList;
  }) as typeof window.matchMedia;
}

export function setMedia(query: string, on: boolean): void {
  if (on) matching.add(query);
  else matching.delete(query);
  for (const l of lists.get(query)?.listeners ?? []) l({ matches: on, media: query });
}
