// The app's page in headless Chromium as a phone, every file served by the app's
// own request handler from inside the APK (HandlerServer on the JVM), on the
// app's https origin; the Activity's own scripts for Back and the background.
//   node android/test/phone_test.js HANDLER_URL OUT_DIR [--intro N]
// --intro N: only open the game N times as a phone (pixel ratio 3, CPU 4x slower)
// and print the first frame of the intro (the benchmark). Ends with the line "N passed, N failed".
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [handler, outDir, mode, times] = process.argv.slice(2);
if (!handler || !outDir) {
  console.error('usage: phone_test.js HANDLER_URL OUT_DIR [--intro N]');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const origin = 'https://appassets.androidplatform.net/';
const start = `${origin}assets/index.html?offline=0`;
const phone = { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function chromiumPath() {
  if (process.env.DUSKWARD_CHROMIUM) return process.env.DUSKWARD_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, 'chromium');
    if (fs.existsSync(p)) return p;
  }
  throw new Error('no chromium on PATH (set DUSKWARD_CHROMIUM)');
}

async function get(url) {
  const r = await fetch(url);
  return { status: r.status, type: r.headers.get('content-type'), headers: r.headers,
           body: Buffer.from(await r.arrayBuffer()) };
}
const script = async (name) => (await get(`${handler}script/${name}`)).body.toString();

// Every request of the page goes to the handler; what it leaves to the WebView
// (other hosts) is refused here: the test has no network.
const served = [];
async function answerFromTheApp(page) {
  await page.setRequestInterception(true);
  page.on('request', async (req) => {
    const u = new URL(`${handler}fetch`);
    u.searchParams.set('method', req.method());
    u.searchParams.set('url', req.url());
    try {
      const r = await get(u);
      if (r.status === 599) return req.abort('addressunreachable');
      served.push({ url: req.url(), status: r.status, type: r.type });
      const headers = {};
      r.headers.forEach((v, k) => { headers[k] = v; });
      await req.respond({ status: r.status, headers, contentType: r.type, body: r.body });
    } catch (e) {
      await req.abort('failed').catch(() => {});
    }
  });
}

class Game {
  constructor(page, cdp) { this.page = page; this.cdp = cdp; this.fingers = 0; this.errors = []; }
  // slow: as a phone, a pixel ratio of 3 and a CPU four times slower (the benchmark).
  static async open(browser, slow = false) {
    const page = await browser.newPage();
    await page.emulate({ viewport: slow ? { ...phone, deviceScaleFactor: 3 } : phone, userAgent: await browser.userAgent() });
    await answerFromTheApp(page);
    const game = new Game(page, await page.createCDPSession());
    if (slow) await game.cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    page.on('pageerror', (e) => game.errors.push(String(e)));
    await game.load();
    return game;
  }
  async load() {
    await this.page.goto(start);
    await this.page.waitForFunction(() => window.duskward && window.duskward.ready && window.duskward.scene,
                                    { timeout: 90000 });
  }
  scene() { return this.page.evaluate(() => window.duskward.scene); }
  async waitScene(name, timeout = 60000) {
    await this.page.waitForFunction((n) => window.duskward.scene === n, { timeout }, name)
      .catch(async () => { throw new Error(`the scene '${name}' did not come (still '${await this.scene()}')`); });
    await sleep(300);
  }
  getString(key) { return this.page.evaluate((k) => window.duskward.getString(k), key); }
  run(js) { return this.page.evaluate(js); }
  async where(p) {
    const at = await this.page.evaluate((p) => {
      const at = JSON.parse(Module.ccall('dw_web_screen_point', 'string', ['string'], [p]));
      if (at.x === undefined) return null;
      const c = document.getElementById('canvas');
      return { x: at.x * c.clientWidth / at.width, y: at.y * c.clientHeight / at.height, world: at.world };
    }, p);
    if (!at) throw new Error(`${p} is not on the screen`);
    return at;
  }
  async controls() {
    return this.page.evaluate(() => {
      const t = JSON.parse(Module.ccall('dw_web_touch_controls', 'string', [], []));
      const c = document.getElementById('canvas');
      const k = c.clientWidth / c.width;
      return { on: t.on, stick: { x: t.stick[0] * k, y: t.stick[1] * k, r: t.stick[2] * k } };
    });
  }
  touch(type, points) {
    return this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  async tap(p) {
    const at = await this.where(p);
    await this.touch('touchStart', [{ ...at, id: ++this.fingers }]);
    await sleep(80);
    await this.touch('touchEnd', []);
    await sleep(250);
  }
  async screenshot(name) {
    await this.page.screenshot({ path: path.join(outDir, `${name}.png`) });
  }
  // How far the hero walks with the stick pushed forward for a while.
  async walk(ms) {
    const c = await this.controls();
    const before = (await this.where('#Player')).world;
    await this.touch('touchStart', [{ x: c.stick.x, y: c.stick.y, id: 1 }]);
    for (let i = 1; i <= 10; i++) {
      await this.touch('touchMove', [{ x: c.stick.x, y: c.stick.y - c.stick.r * 0.1 * i, id: 1 }]);
      await sleep(30);
    }
    await sleep(ms);
    await this.touch('touchEnd', []);
    await sleep(200);
    const after = (await this.where('#Player')).world;
    return Math.hypot(after[0] - before[0], after[2] - before[2]);
  }
}

async function firstStart(game) {
  const ms = await game.run(() => window.duskward.firstFrameMs);
  await game.waitScene('intro');
  await game.screenshot('01-intro');
  const wrong = served.filter((s) => /\.(wasm|js|data|html)$/.test(new URL(s.url).pathname) && s.status === 200 &&
    !{ wasm: /^application\/wasm/, js: /^text\/javascript/, data: /^application\/octet-stream/, html: /^text\/html/ }[
      new URL(s.url).pathname.split('.').pop()].test(s.type));
  if (wrong.length) throw new Error(`served with the wrong type: ${wrong.map((s) => `${s.url} ${s.type}`).join(', ')}`);
  const sw = await game.run(() => navigator.serviceWorker.getRegistrations().then((r) => r.length));
  if (sw) throw new Error('a service worker was registered inside the app');
  return `first frame of the intro at ${ms.toFixed(0)} ms, ${served.length} files from the APK`;
}

async function nameThenMenu(game) {
  await game.tap('Canvas/Play');
  await game.waitScene('nome');
  await game.tap('Canvas/Ask/Input');
  await game.page.keyboard.sendCharacter('Ana');
  await sleep(300);
  await game.tap('Canvas/Ask/Save');
  const name = await game.getString('nomeuser');
  if (name !== 'Ana') throw new Error(`the name saved is '${name}', not 'Ana'`);
  await game.tap('Canvas/Known/Continue');
  await game.waitScene('menu');
  await game.screenshot('02-menu');
  const back = await game.run(await script('back'));
  if (back !== 'ask') throw new Error(`Back at the menu answered '${back}', not 'ask'`);
  return 'the name is kept; Back at the menu asks';
}

async function matchWithBackAndBackground(game) {
  await game.tap('Canvas/Home/Play');
  await game.page.waitForFunction(() => /^wave\d$/.test(window.duskward.scene), { timeout: 90000 })
    .catch(async () => { throw new Error(`no match started (scene '${await game.scene()}')`); });
  await sleep(1500);
  const state = await game.run(await script('poll'));
  if (!/^\|wave\d$/.test(state)) throw new Error(`the Activity reads '${state}' in a match`);
  const walked = await game.walk(1500);
  if (!(walked > 0.5)) throw new Error(`the hero walked ${walked.toFixed(2)} m with the stick pushed`);
  // Back opens the pause menu: the stick moves nothing; Back again plays on.
  if ((await game.run(await script('back'))) !== 'game') throw new Error('Back in a match was not given to the game');
  await sleep(300);
  await game.screenshot('03-back-paused');
  const still = await game.walk(1000);
  if (still > 0.05) throw new Error(`after Back the hero still walked ${still.toFixed(2)} m: no pause`);
  await game.run(await script('back'));
  await sleep(300);
  const again = await game.walk(1000);
  if (!(again > 0.3)) throw new Error(`after Back again the hero walked ${again.toFixed(2)} m: still paused`);
  // The app goes to the background: the page stores the save and the sound stops; it comes back.
  const saves = await game.run(() => window.duskward.saves);
  if ((await game.run(await script('hidden'))) !== 'hidden') throw new Error('the page did not take the background');
  await game.page.waitForFunction((n) => window.duskward.saves > n, { timeout: 10000, polling: 100 }, saves)
    .catch(() => { throw new Error('going to the background stored no save'); });
  const audio = () => game.run(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
  await sleep(200);
  const hiddenAudio = await audio();
  if (hiddenAudio === 'running') throw new Error('the sound plays on in the background');
  await game.run(await script('visible'));
  await sleep(300);
  const back = await audio();
  if (hiddenAudio !== 'none' && back !== 'running') throw new Error(`the sound is '${back}' on return`);
  if (await game.run(() => document.visibilityState) !== 'visible') throw new Error('the page is still hidden on return');
  // On return the game waits in its pause menu; Back resumes, then the match is left by its own button.
  await game.run(await script('back'));
  await sleep(300);
  await game.tap('HUD/QuitButton');
  await game.tap('HUD/QuitAsk/Yes');  // "Back to menu" asks first
  await game.waitScene('menu', 90000);
  await game.screenshot('04-after-the-match');
  return `walked ${walked.toFixed(1)} m, paused by Back, sound ${hiddenAudio} then ${back}`;
}

async function restartKeepsTheSave(game) {
  await game.run(await script('hidden'));
  await sleep(1000);
  await game.load();
  const name = await game.getString('nomeuser');
  if (name !== 'Ana') throw new Error(`after a restart the name is '${name}'`);
  return 'the name is there after a restart';
}

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'duskward-app-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
                '--autoplay-policy=no-user-gesture-required'];  // the app lets sound start without a tap
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, userDataDir: profile, args });
  let passed = 0, failed = 0, game = null;
  const steps = mode === '--intro'
    ? Array.from({ length: Number(times) || 3 }, (_, i) => [`open ${i + 1}`, async () => {
      const g = await Game.open(browser, true);
      const ms = await g.run(() => window.duskward.firstFrameMs);
      console.log(`first frame of the intro: ${ms.toFixed(0)} ms`);
      await g.page.close();
    }])
    : [
      ['first start: the intro, every file from the APK with its type, no service worker',
        async () => { game = await Game.open(browser); return firstStart(game); }],
      ['the name entry, then the menu, where Back asks', () => nameThenMenu(game)],
      ['a match: Back pauses and resumes, the background pauses the sound and stores the save, then the menu',
        () => matchWithBackAndBackground(game)],
      ['a restart of the app keeps the save', () => restartKeepsTheSave(game)],
    ];
  for (const [name, run] of steps) {
    const t0 = Date.now();
    try {
      const note = await run();
      if (mode !== '--intro') console.log(`ok    ${name} (${note ? note + ', ' : ''}${Date.now() - t0} ms)`);
      ++passed;
    } catch (e) {
      console.log(`FAIL  ${name}\n      ${String(e && e.message || e)}`);
      if (game) await game.screenshot(`failed-${passed + failed + 1}`).catch(() => {});
      ++failed;
      if (!game) break;
    }
  }
  if (game && game.errors.length) {
    console.log(`FAIL  the page reported no errors\n      ${game.errors.join('\n      ')}`);
    ++failed;
  }
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(`phone test: ${e && e.stack || e}`);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
