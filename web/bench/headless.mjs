// The headless commands under node against the native build, in one session: each scenario runs
// natively and under node in turn, several times, and the medians of wall and CPU time (user plus
// system, the process's threads included) are compared. One warm-up run of each build first fills
// its own navigation-mesh cache, so both measure the same work. A run of `--version` on each build
// measures start-up alone (for node: reading, compiling and instantiating the module).
//   node web/bench/headless.mjs [--runs N] [--cpu LIST] [--node MODULE.js]... [SCENARIO.scn ...]
// --cpu pins the builds to the given processors (taskset). --node names the module to run under
// node (default build/web/node/roadbound_node.js); given more than once, each is measured in
// turn beside the same native runs, so two builds of the module compare in one session.
// Without scenarios, a representative set: the driving levels, the zombie yard, the shooting
// level, the menus, the horde and the longest scenario. ROADBOUND_NATIVE names another native
// build than build/release/roadbound.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const native = process.env.ROADBOUND_NATIVE ?? join(root, "build/release/roadbound");
const scenarios = join(root, "tests/scenarios");
const representative = [
  "journey_drive.scn", "driving_levels_by_type.scn", "crate_lift.scn", "parking_hold.scn",
  "aircraft_runway.scn", "endless_laps.scn", "creatures_zombie_yard.scn", "shooting_level_won.scn",
  "shooting_from_menu.scn", "full_game.scn", "sound_horde.scn", "spawner_never_last.scn",
];

let runs = 5;
let cpu = null;
const modules = [];
const chosen = [];
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; ++i) {
  if (argv[i] === "--runs") runs = Number(argv[++i]);
  else if (argv[i] === "--cpu") cpu = argv[++i];
  else if (argv[i] === "--node") modules.push(resolve(argv[++i]));
  else chosen.push(argv[i]);
}
if (!(Number.isInteger(runs) && runs > 0)) {
  console.error("usage: node web/bench/headless.mjs [--runs N] [--cpu LIST] [--node MODULE.js]... [SCENARIO.scn ...]");
  process.exit(2);
}
const files = chosen.length > 0 ? chosen : representative;
if (modules.length === 0) modules.push(join(root, "build/web/node/roadbound_node.js"));
// The builds measured: native first, then each module under node.
const builds = ["native", ...modules.map((_, i) => `node${i + 1}`)];

const work = mkdtempSync(join(tmpdir(), "roadbound-bench-"));
process.on("exit", () => rmSync(work, { recursive: true, force: true }));
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => process.exit(1));

// A scenario runs against the project's scenes, or the folder its first line names.
function simArgs(file) {
  const path = file.includes("/") ? resolve(file) : join(scenarios, file);
  const first = readFileSync(path, "utf8").split("\n")[0];
  const m = /^# scenes: (.+)$/.exec(first);
  return ["sim", path, "--quiet", "--scenes", m ? join(root, "tests/data", m[1]) : join(root, "scenes")];
}

function command(build, args) {
  const line = build === "native" ? [native, ...args]
                                  : [process.execPath, "--no-experimental-fetch", modules[builds.indexOf(build) - 1], ...args];
  return cpu === null ? line : ["taskset", "-c", cpu, ...line];
}

// One run: wall time from here, CPU time of the child as its shell's `times` reports it.
function measure(build, args) {
  const line = command(build, args);
  const env = { ...process.env, XDG_CACHE_HOME: join(work, build) };
  return new Promise((done, fail) => {
    const start = process.hrtime.bigint();
    const shell = spawn("bash", ["-c", '"$@" >/dev/null 2>&1; status=$?; times; exit $status', "bash", ...line],
                        { cwd: root, env, stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    shell.stdout.on("data", (chunk) => (out += chunk));
    shell.on("close", (status) => {
      const wall = Number(process.hrtime.bigint() - start) / 1e9;
      // The second line of `times` holds the children's user and system time.
      const m = /(\d+)m([\d.]+)s (\d+)m([\d.]+)s\s*$/.exec(out.trim());
      if (!m) return fail(new Error(`${build} ${args.join(" ")}: no times in ${JSON.stringify(out)}`));
      done({ status, wall, cpu: Number(m[1]) * 60 + Number(m[2]) + Number(m[3]) * 60 + Number(m[4]) });
    });
  });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const seconds = (v) => v.toFixed(3).padStart(8);
const ratio = (v) => `${v.toFixed(2)}×`.padStart(8);
// A line: each build's wall time (with its ratio to native), then each build's CPU time.
function line(name, row) {
  let text = name.padEnd(28);
  for (const key of ["wall", "cpu"]) {
    text += seconds(row.native[key]);
    for (const build of builds.slice(1)) text += seconds(row[build][key]) + ratio(row[build][key] / row.native[key]);
    text += "  ";
  }
  console.log(text);
}

async function compare(name, args, expectSuccess) {
  const times = Object.fromEntries(builds.map((b) => [b, []]));
  for (const build of builds) {
    const warm = await measure(build, args);
    if (expectSuccess && warm.status !== 0) console.error(`${name}: ${build} exits ${warm.status}`);
  }
  // Alternating keeps a change in the machine's load from falling on one build only.
  for (let r = 0; r < runs; ++r) {
    for (const build of builds) times[build].push(await measure(build, args));
  }
  const row = {};
  for (const build of builds) {
    row[build] = { wall: median(times[build].map((t) => t.wall)), cpu: median(times[build].map((t) => t.cpu)) };
  }
  line(name, row);
  return row;
}

const nodeVersion = execFileSync(process.execPath, ["--version"]).toString().trim();
console.log(`native: ${native}`);
modules.forEach((m, i) => console.log(`node${i + 1}: node ${nodeVersion} ${m}`));
console.log(`${runs} runs each after one warm-up, medians in seconds${cpu === null ? "" : `, pinned to cpu ${cpu}`}`);
const header = builds.map((b, i) => (i === 0 ? b.padStart(8) : b.padStart(8) + "ratio".padStart(8))).join("");
console.log(`${"".padEnd(28)}${"wall".padEnd(header.length + 2)}cpu`);
console.log(`${"scenario".padEnd(28)}${header}  ${header}`);
const startup = await compare("start-up (--version)", ["--version"], true);
const total = Object.fromEntries(builds.map((b) => [b, { wall: 0, cpu: 0 }]));
for (const file of files) {
  const row = await compare(basename(file, ".scn"), simArgs(file), true);
  for (const build of builds) {
    total[build].wall += row[build].wall;
    total[build].cpu += row[build].cpu;
  }
}
line("all, summed", total);
// Without each run's start-up, what remains is the scenes' and the frames' work.
const less = Object.fromEntries(builds.map((b) => [b, {
  wall: total[b].wall - files.length * startup[b].wall, cpu: total[b].cpu - files.length * startup[b].cpu }]));
line("all, less start-up", less);
