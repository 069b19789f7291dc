import { spawnSync } from "node:child_process";
import { setBridgeForTests, type Bridge, type EventHandler } from "../shell/bridge";

export type FakeCommand = (args: Record<string, unknown>) => unknown;

export interface FakeBridge extends Bridge {
  // Every call in order, with its arguments.
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  // Sends an event to the page; answers whether a handler called preventDefault.
  emit(event: string, payload: unknown): boolean;
  listenerCount(event: string): number;
}

// A bridge that answers from a table of handlers; an unknown name rejects the
// way the host does. A handler that throws rejects with its message.
export function createFakeBridge(commands: Record<string, FakeCommand> = {}): FakeBridge {
  const listeners = new Map<string, Set<EventHandler<unknown>>>();
  const calls: FakeBridge["calls"] = [];
  return {
    calls,
    invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
      calls.push({ cmd, args });
      const handler = commands[cmd];
      if (!handler) return Promise.reject(`command ${cmd} not found`);
      try {
        return Promise.resolve(handler(args) as T);
      } catch (error) {
        return Promise.reject(error instanceof Error ? error.message : String(error));
      }
    },
    listen<T>(event: string, handler: EventHandler<T>) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler as EventHandler<unknown>);
      listeners.set(event, set);
      return () => {
        set.delete(handler as EventHandler<unknown>);
      };
    },
    emit(event, payload) {
      let prevented = false;
      for (const handler of [...(listeners.get(event) ?? [])]) {
        handler({ event, payload, preventDefault: () => (prevented = true) });
      }
      return prevented;
    },
    listenerCount(event) {
      return listeners.get(event)?.size ?? 0;
    },
  };
}

// A bridge that runs each command through the real native runner
// (`plumvale-cmd`), for tests that want the host's own answers.
export function createCommandRunnerBridge(binary: string, dataDir: string): Bridge {
  return {
    invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
      const run = spawnSync(binary, ["--data-dir", dataDir, cmd, JSON.stringify(args)], { encoding: "utf8" });
      if (run.status === 0) return Promise.resolve(JSON.parse(run.stdout) as T);
      return Promise.reject((run.stdout || run.stderr).trim());
    },
    listen() {
      return () => {};
    },
  };
}

export function installFakeBridge(commands: Record<string, FakeCommand> = {}): FakeBridge {
  const bridge = createFakeBridge(commands);
  setBridgeForTests(bridge);
  return bridge;
}
