// The web toolchain's build of the headless commands, under node, beside the native build: every
// scenario script prints the same transcript with the same exit status; each platform replays
// its own recordings exactly and reads the other's. Needs build/release/roadbound (the native
// build; ROADBOUND_NATIVE names another) and build/web/node (scripts/web).
//   node --test headless.test.mjs
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const native = process.env.ROADBOUND_NATIVE ?? join(root, "build/release/roadbound");
const module = join(root, "build/web/node/roadbound_node.js");
const scenarios = join(root, "tests/scenarios");
const work = mkdtempSync(join(tmpdir(), "roadbound-headless-"));
// The project's own data, whichever build runs.
const data = ["--scenes", join(root, "scenes"), "--settings", join(root, "config/settings.json")];
// Each build keeps its navigation meshes in a cache of its own (the two platforms' meshes differ
// in a few bytes), as a player's machine has one build only.
const cacheOf = (build) => join(work, `cache-${build}`);

after(() => rmSync(work, { recursive: true, force: true }));

function run(build, args, cache = cacheOf(build)) {
  const [file, argv] = build === "native" ? [native, args] : [process.execPath, ["--no-experimental-fetch", module, ...args]];
  const env = { ...process.env, XDG_CACHE_HOME: cache };
  return new Promise((done) => {
    execFile(file, argv, { cwd: root, env, maxBuffer: 64 << 20 }, (error, stdout, stderr) => {
      done({ status: error ? error.code : 0, out: stdout + stderr });
    });
  });
}

// A scenario runs against the project's scenes, or the folder its first line names.
function simArgs(file) {
  const first = readFileSync(join(scenarios, file), "utf8").split("\n")[0];
  const m = /^# scenes: (.+)$/.exec(first);
  return ["sim", join(scenarios, file), "--scenes", m ? join(root, "tests/data", m[1]) : join(root, "scenes")];
}

async function pool(items, work) {
  const results = new Array(items.length);
  let next = 0;
  const lanes = Array.from({ length: Math.max(1, availableParallelism()) }, async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await work(items[i]);
    }
  });
  await Promise.all(lanes);
  return results;
}

// A tyre's skid sound starts and stops as the slip crosses a line, and the slip follows the
// physics, which runs on each platform's own maths library (see docs/record-and-replay.md): the
// frame it crosses may differ by one. The skid's lines are left out of the comparison; every
// other line must be the same.
const withoutSkids = (out) => out.split("\n").filter((line) => !/^\[\d+\] sound: [^ ]*SkidSound /.test(line)).join("\n");

test("every scenario prints the same transcript under node as natively", async () => {
  const files = readdirSync(scenarios).filter((f) => f.endsWith(".scn")).sort();
  assert.ok(files.length > 100, `${files.length} scenarios`);
  // The native runs first, then the node runs, each as parallel as the machine allows.
  const natives = await pool(files, (f) => run("native", simArgs(f)));
  const nodes = await pool(files, (f) => run("node", simArgs(f)));
  const differing = files.filter((f, i) => natives[i].status !== nodes[i].status ||
                                           withoutSkids(natives[i].out) !== withoutSkids(nodes[i].out));
  for (const f of differing.slice(0, 3)) {
    const i = files.indexOf(f);
    console.log(`${f}: native status ${natives[i].status}, node status ${nodes[i].status}\n` +
                `native: ${natives[i].out.slice(-400)}\nnode: ${nodes[i].out.slice(-400)}`);
  }
  assert.deepEqual(differing, [], "scenarios whose transcripts differ");
});

test("each build replays its own recordings exactly and reads the other's", async () => {
  // Driving: the physics runs on each platform's own maths library, so the other's replay may
  // drift; a run on the menus alone repeats everywhere.
  for (const script of ["journey_drive.scn", "full_game.scn"]) {
    const recordings = {};
    for (const build of ["native", "node"]) {
      recordings[build] = join(work, `${build}-${script}.rbrec`);
      const made = await run(build, ["sim", join(scenarios, script), "--quiet", "--record", recordings[build], ...data]);
      assert.equal(made.status, 0, `${build} ${script}: ${made.out}`);
    }
    for (const build of ["native", "node"]) {
      const own = await run(build, ["replay", recordings[build], ...data]);
      assert.equal(own.out, "replay: identical\n", `${build} replays its own ${script}`);
      const other = recordings[build === "native" ? "node" : "native"];
      const read = await run(build, ["replay", other, ...data]);
      assert.match(read.out, /^replay: (identical|diverged at frame \d+)/, `${build} reads the other's ${script}: ${read.out}`);
    }
  }
  const menus = await run("node", ["replay", join(work, "native-full_game.scn.rbrec"), ...data]);
  assert.equal(menus.out, "replay: identical\n", "the menus' run replays across platforms");
});

test("under node the headless commands read the caller's environment, as natively", async () => {
  // A scene with a navigation mesh: the mesh goes to the cache $XDG_CACHE_HOME names, and the
  // next run reads it from there.
  const script = simArgs("shooting_from_menu.scn");
  const meshes = (cache) => {
    const folder = join(cache, "roadbound/navmesh");
    return existsSync(folder) ? readdirSync(folder).sort() : [];
  };
  const kept = {};
  for (const build of ["native", "node"]) {
    const cache = join(work, `environment-${build}`);
    const first = await run(build, script, cache);
    assert.equal(first.status, 0, `${build}: ${first.out}`);
    kept[build] = meshes(cache);
    const again = await run(build, script, cache);
    assert.equal(again.out, first.out, `${build}: the run with the kept mesh prints the same`);
  }
  assert.ok(kept.native.length > 0, "the native build keeps the scene's mesh");
  assert.deepEqual(kept.node, kept.native, "node keeps the same meshes in the cache the environment names");
});
