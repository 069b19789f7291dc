// Start-up of the shipped program with its own data folder: what it creates,
// prints and refuses.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { tmpdir } from "node:os";

const program = join(dirname(process.env.PLUMVALE_E2E_BINARY ?? ""), "plumvale");

// Runs the program until it exits or `ms` have passed; answers its output.
function runFor(env, ms) {
  return new Promise((resolve) => {
    const child = spawn(program, [], { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => child.kill("SIGTERM"), ms);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}

const sql = (db, statement) => execFileSync("sqlite3", [db, statement], { encoding: "utf8" }).trim();

test("a first start creates the data folder and database and prints nothing", async () => {
  const home = mkdtempSync(join(tmpdir(), "pv-start-"));
  const run = await runFor({ XDG_DATA_HOME: join(home, "deep", "share") }, 4000);
  const dir = join(home, "deep", "share", "com.plumvale.plumvale");
  assert.equal(run.signal, "SIGTERM", run.stderr);
  assert.equal(run.stdout, "");
  assert.ok(existsSync(join(dir, "plumvale.db")));
  assert.equal(sql(join(dir, "plumvale.db"), "PRAGMA user_version"), "1");
});

test("replies left streaming are repaired with one line on standard output", async () => {
  const home = mkdtempSync(join(tmpdir(), "pv-start-"));
  const dir = join(home, "com.plumvale.plumvale");
  mkdirSync(dir, { recursive: true });
  const db = join(dir, "plumvale.db");
  await runFor({ XDG_DATA_HOME: home }, 3000);
  sql(
    db,
    "INSERT INTO conversations(id,title,mode,provider,model,created_at,updated_at) VALUES('c','t','AGENT','p','m',1,1);" +
      "INSERT INTO messages(id,conversation_id,parent_id,role,content,status,created_at) VALUES('m','c','','assistant','x','STREAMING',1);",
  );
  const run = await runFor({ XDG_DATA_HOME: home }, 4000);
  assert.equal(run.stdout, "[agent] repaired 1 dangling streaming message(s)\n");
  assert.equal(sql(db, "SELECT status FROM messages WHERE id='m'"), "STOPPED");
});

test("a data folder path that is a file ends start-up with the error", async () => {
  const home = mkdtempSync(join(tmpdir(), "pv-start-"));
  writeFileSync(join(home, "com.plumvale.plumvale"), "a file, not a folder");
  const run = await runFor({ XDG_DATA_HOME: home }, 10000);
  assert.equal(run.signal, null, "the program must end by itself");
  assert.notEqual(run.code, 0);
  assert.match(run.stderr, /com\.plumvale\.plumvale.*Not a directory/);
  assert.equal(run.stdout, "");
});
