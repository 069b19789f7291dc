// Who is making the current change: read when a write is queued for the folder.

export const HUMAN_ACTOR = "human";
export const ASSISTANT_ACTOR = "agent:assistant";

// One list for the whole page, not bound to an async task.
const actorStack: string[] = [];

export function currentActor(): string {
  return actorStack.length > 0 ? actorStack[actorStack.length - 1] : HUMAN_ACTOR;
}

export function isAgentActor(actor: string): boolean {
  return actor.startsWith("agent:") || actor.startsWith("plugin:");
}

function popActor(actor: string) {
  // Overlapping async runs may finish out of order: remove this run's own entry.
  const i = actorStack.lastIndexOf(actor);
  if (i >= 0) actorStack.splice(i, 1);
}

/** For synchronous work only: the actor is popped when the function returns. */
export function runAsActor<T>(actor: string, fn: () => T): T {
  actorStack.push(actor);
  try {
    return fn();
  } finally {
    popActor(actor);
  }
}

export async function runAsActorAsync<T>(actor: string, fn: () => Promise<T>): Promise<T> {
  actorStack.push(actor);
  try {
    return await fn();
  } finally {
    popActor(actor);
  }
}
