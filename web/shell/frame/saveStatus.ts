// The save state of the entity form being edited, with its stall timer: a
// save that never reports back turns "saving" into "dirty" after 20 s.

export type SaveStatus = "idle" | "dirty" | "saving" | "saved";

export const SAVE_STALL_MS = 20_000;

export class SaveStatusMachine {
  private state: SaveStatus = "idle";
  private stall: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly onChange: (status: SaveStatus) => void = () => {}) {}

  get status(): SaveStatus {
    return this.state;
  }

  markSaving(): void {
    this.cancelStall();
    this.set("saving");
    this.stall = setTimeout(() => {
      this.stall = null;
      if (this.state === "saving") this.set("dirty");
    }, SAVE_STALL_MS);
  }

  reportDirty(dirty: boolean): void {
    if (dirty) {
      this.set("dirty");
      return;
    }
    this.cancelStall();
    if (this.state === "dirty" || this.state === "saving") this.set("saved");
  }

  resetStatus(): void {
    this.cancelStall();
    this.set("idle");
  }

  dispose(): void {
    this.cancelStall();
  }

  private cancelStall(): void {
    if (this.stall) clearTimeout(this.stall);
    this.stall = null;
  }

  private set(next: SaveStatus): void {
    if (next === this.state) return;
    this.state = next;
    this.onChange(next);
  }
}
