// The browser build on a phone: headless Chromium with a landscape phone's screen (touch, two
// pixels per CSS pixel) plays the page served from 127.0.0.1 by touch alone. The game's state
// (Module._rb_page_state: the scene, the vehicles, the stored values, the buttons on screen)
// says what the touches did. Screenshots go to build/web/test-shots.
//   node --test phone.test.mjs     (scripts/web --test builds the site first)
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { serve } from "../serve.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(here, "../../build/web/site");
const shots = resolve(here, "../../build/web/test-shots");
const phone = { width: 800, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true };

let server, browser, page, profile, origin;
const figures = {};

before(async () => {
  mkdirSync(shots, { recursive: true });
  server = await serve(site);
  origin = `http://127.0.0.1:${server.address().port}/`;
  profile = mkdtempSync(join(tmpdir(), "roadbound-chromium-"));
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-sandbox", "--no-first-run",
           "--disable-background-networking", "--autoplay-policy=user-gesture-required", `--user-data-dir=${profile}`],
  });
  page = await browser.newPage();
  page.on("pageerror", (e) => console.log(`page error: ${e.message}`));
  await page.emulate({ viewport: phone, userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile" });
});

after(async () => {
  if (Object.keys(figures).length) console.log(`figures: ${JSON.stringify(figures)}`);
  await browser?.close();
  server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

const state = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._rb_page_state())));
const audio = () => page.evaluate(() => ({ state: Module.rbAudio.ctx.state, posted: Module.rbAudio.posted }));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function waitFor(what, check, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < end) {
    last = await state();
    if (last && check(last)) return last;
    await sleep(100);
  }
  assert.fail(`${what}: not within ${seconds} s; the game showed ${JSON.stringify(last)?.slice(0, 600)}`);
}

// The widget's centre in CSS pixels, from its canvas-pixel rect.
async function centreOf(path) {
  const s = await waitFor(`the button ${path} on screen`, (s) => s.widgets.some((w) => w.path.endsWith(path)));
  const w = s.widgets.filter((w) => w.path.endsWith(path)).at(-1);
  const [x, y, width, height] = w.area;
  const ratio = phone.deviceScaleFactor;
  return { x: (x + width / 2) / ratio, y: (y + height / 2) / ratio };
}

// A finger's tap, at a named button or at a point (CSS pixels): down and up at once, quicker
// than a frame, as a quick player's is.
async function tap(target) {
  const at = typeof target === "string" ? await centreOf(target) : target;
  await page.touchscreen.tap(at.x, at.y);
  await sleep(150);
}

// An ad card over the game is closed as a player would: its cross, or Skip on a video.
async function closeAdCard() {
  const s = await state();
  if (!s.card) return false;
  const [x, y, width, height] = s.card.buttons.close ?? s.card.buttons.skip;
  const ratio = phone.deviceScaleFactor;
  await tap({ x: (x + width / 2) / ratio, y: (y + height / 2) / ratio });
  await waitFor("the ad card closed", (s) => !s.card, 10);
  return true;
}

// Touch points through the DevTools protocol: several fingers at once, each held until let go.
let cdp;
async function touch(type, points) {
  cdp ??= await page.createCDPSession();
  await cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i })) });
}

async function loadPage() {
  const start = Date.now();
  await page.goto(origin, { waitUntil: "load" });
  await page.waitForFunction(() => window.roadboundFirstFrame !== undefined, { timeout: 60000 });
  return Date.now() - start;
}

test("the page loads and draws the game at the phone's pixel ratio", async () => {
  figures.first_frame_ms = await loadPage();
  const size = await page.evaluate(() => ({ w: canvas.width, h: canvas.height, cw: canvas.clientWidth, ch: canvas.clientHeight }));
  assert.deepEqual(size, { w: 1600, h: 720, cw: 800, ch: 360 });
  const s = await state();
  assert.equal(s.scene, 0, "the loading scene comes first");
  // Drawn, not blank: the loading card's title is there in the canvas.
  const lit = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => {
    const probe = document.createElement("canvas");
    probe.width = 160; probe.height = 72;
    const c = probe.getContext("2d");
    c.drawImage(canvas, 0, 0, 160, 72);
    const pixels = c.getImageData(0, 0, 160, 72).data;
    let bright = 0;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i] + pixels[i + 1] > 300) ++bright;
    done(bright);
  })));
  assert.ok(lit > 20, `the loading screen shows its title (${lit} bright pixels)`);
  // Browsers start sound only for a player's gesture: none yet, nothing mixed.
  assert.deepEqual(await audio(), { state: "suspended", posted: 0 });
  await page.screenshot({ path: join(shots, "loading.png") });
});

test("taps accept the consent and reach a level through the menus", async () => {
  await waitFor("the main menu", (s) => s.scene === 1, 60);
  await tap("Consent/Accept");
  await waitFor("the consent stored", (s) => s.stored["Privacy"] === 1);
  // The first tap made the page full screen and started the sound, mixed ahead of the player.
  assert.equal(await page.evaluate(() => document.fullscreenElement === document.documentElement), true, "full screen");
  await sleep(500);
  const sound = await audio();
  assert.equal(sound.state, "running");
  assert.ok(sound.posted > 0, "sound handed to the audio thread");
  await page.screenshot({ path: join(shots, "menu.png") });
  await tap("Main/FreePlay");
  await waitFor("the free play set-up", (s) => s.scene === 4);
  await page.screenshot({ path: join(shots, "setup.png") });
  await tap("Setup/Start/RandomStart");
  const playing = await waitFor("a level with a car", (s) => s.vehicles.length > 0 && s.widgets.some((w) => w.hold), 120);
  assert.notEqual(playing.scene, 4);
});

test("holding GO with one finger and steering with a second moves and turns the car", async () => {
  const s0 = await waitFor("the car at rest", (s) => s.vehicles.length > 0);
  const holds = s0.widgets.filter((w) => w.hold).map((w) => w.path);
  const go = holds.find((p) => /throttle|accel|gas/i.test(p));
  const steer = holds.find((p) => /\/Right$/.test(p));
  assert.ok(go && steer, `a GO pedal and a right turn among the hold buttons: ${holds.join(", ")}`);
  const goAt = await centreOf(go);
  const steerAt = await centreOf(steer);
  const before = s0.vehicles[0];
  const frameBefore = s0.frame;
  const wallBefore = Date.now();
  // Held for game time, however slowly the software renderer draws the frames.
  await touch("touchStart", [{ ...goAt, id: 1 }]);
  const moving = await waitFor("1.5 s of GO", (s) => s.time >= s0.time + 1.5, 120);
  assert.ok(moving.vehicles[0].speed > 0.5, `GO alone drives forward (speed ${moving.vehicles[0].speed})`);
  await touch("touchStart", [{ ...goAt, id: 1 }, { ...steerAt, id: 2 }]);
  const turned = await waitFor("2 s of GO and a right turn", (s) => s.time >= moving.time + 2, 120);
  await page.screenshot({ path: join(shots, "drive.png") });
  await touch("touchEnd", []);
  figures.drive_frame_ms = Number(((Date.now() - wallBefore) / Math.max(1, turned.frame - frameBefore)).toFixed(1));
  const after = turned.vehicles[0];
  const moved = Math.hypot(after.position[0] - before.position[0], after.position[2] - before.position[2]);
  let turn = Math.abs(after.heading - before.heading);
  if (turn > 180) turn = 360 - turn;
  assert.ok(moved > 3, `the car moved ${moved.toFixed(2)} m`);
  assert.ok(turn > 10, `the car turned ${turn.toFixed(1)} degrees`);
});

// The stored level type, under the key the game's saves have always used for it.
const levelTypeKey = "1574684484";

test("a reload keeps the progress", async () => {
  const before = await state();
  assert.equal(before.stored[levelTypeKey], 13, "the free play start stored its level type");
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.roadboundFirstFrame !== undefined, { timeout: 60000 });
  const s = await waitFor("the stored values read back", (s) => s.stored["Privacy"] === 1, 60);
  assert.equal(s.stored[levelTypeKey], 13, "the level type chosen before the reload");
  await waitFor("the main menu", (s) => s.scene === 1, 60);
  // Each later opening of the menu may show a full-screen ad first.
  await sleep(500);
  if (await closeAdCard()) await page.screenshot({ path: join(shots, "menu-after-ad.png") });
  const menu = await state();
  assert.ok(!menu.widgets.some((w) => w.path.endsWith("Consent/Accept")), "the consent is not asked again");
  await page.screenshot({ path: join(shots, "menu-after-reload.png") });
});

test("the phone's back gesture is the game's back key: it opens the menu's exit panel", async () => {
  const hasExit = (s) => s.widgets.some((w) => w.path.startsWith("ExitPanel/"));
  assert.ok(!hasExit(await state()), "no exit panel before");
  await page.goBack();
  const open = await waitFor("the exit panel", hasExit, 10);
  assert.equal(page.url(), origin, "the page stays where it is");
  await page.screenshot({ path: join(shots, "exit-panel.png") });
  await sleep(300);
  await tap("ExitPanel/Return");
  await waitFor("the exit panel closed", (s) => !hasExit(s), 10);
  assert.equal(open.scene, 1);
});

test("upright, the page asks the player to turn the phone", async () => {
  await page.emulate({ viewport: { ...phone, width: 360, height: 800, isLandscape: false },
                       userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile" });
  await sleep(300);
  const shown = await page.evaluate(() => getComputedStyle(document.getElementById("turn")).display);
  assert.equal(shown, "flex");
  await page.screenshot({ path: join(shots, "portrait.png") });
});

test("the app installs: a manifest for landscape full screen and a worker that keeps every file", async () => {
  const manifest = await (await fetch(new URL("manifest.webmanifest", origin))).json();
  assert.equal(manifest.display, "fullscreen");
  assert.equal(manifest.orientation, "landscape");
  assert.ok(manifest.icons.some((i) => i.sizes === "512x512"));
  const ready = await page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.active.state));
  assert.ok(["activating", "activated"].includes(ready), ready);
  const cached = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith("roadbound-")));
    return (await cache.keys()).map((r) => new URL(r.url).pathname);
  });
  for (const file of ["/roadbound.wasm", "/roadbound.data", "/roadbound.js", "/index.html"]) assert.ok(cached.includes(file), file);
});
