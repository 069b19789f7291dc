// Putting a stored body into a live editor without an undo step.

/** The part of the editor that loading needs. */
export interface LoadableEditor {
  chain(): {
    setMeta(key: string, value: unknown): LoadableChain;
  };
}

interface LoadableChain {
  setContent(content: unknown): { run(): boolean };
}

export function loadBodyWithoutHistory(editor: LoadableEditor, content: unknown): void {
  editor.chain().setMeta("addToHistory", false).setContent(content).run();
}
