// The web build in a real browser: Debian's headless Chromium, driven through
// the DevTools protocol, in a phone-sized landscape viewport with touch.
//   node web/test/browser_test.js SITE_DIR OUT_DIR [EXPECTED_DIR]
// Each step saves a screenshot in OUT_DIR, checked not blank. EXPECTED_DIR holds
// the native driver's answers for the in-browser matches (NAME.jsonl).
// Ends with the line "N passed, N failed".
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../serve');
const png = require('./png');

const [siteDir, outDir, expectedDir] = process.argv.slice(2);
if (!siteDir || !outDir) {
  console.error('usage: browser_test.js SITE_DIR OUT_DIR [EXPECTED_DIR]');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });

function chromiumPath() {
  if (process.env.DUSKWARD_CHROMIUM) return process.env.DUSKWARD_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, 'chromium');
    if (fs.existsSync(p)) return p;
  }
  throw new Error('no chromium on PATH (set DUSKWARD_CHROMIUM)');
}

// A phone on its side.
const phone = { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true };

let shot = 0;
async function screenshot(page, name) {
  const file = path.join(outDir, `${String(++shot).padStart(2, '0')}-${name}.png`);
  await page.screenshot({ path: file });
  const spread = png.colourSpread(png.decode(fs.readFileSync(file)));
  if (spread.distinct < 16 || spread.dominant > 0.995)
    throw new Error(`${path.basename(file)} looks blank (${spread.distinct} colours, ` +
                    `${(100 * spread.dominant).toFixed(1)}% one colour)`);
  return file;
}

function expected(name) {
  if (!expectedDir) return null;
  const file = path.join(expectedDir, `${name}.jsonl`);
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').trimEnd().split('\n') : null;
}

async function playMatch(browser, base, match, seed) {
  const page = await browser.newPage();
  await page.emulate({ viewport: phone, userAgent: await browser.userAgent() });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${base}match.html?match=${match}&seed=${seed}`);
  await page.waitForFunction(() => window.duskwardMatch && window.duskwardMatch.done, { timeout: 120000 });
  const result = await page.evaluate(() => window.duskwardMatch);
  await screenshot(page, `match-${match}-seed${seed}`);
  await page.close();
  if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
  if (result.exitCode !== 0) throw new Error(`the match ended with ${result.exitCode}: ${result.errors.join('; ')}`);
  const want = expected(`${match}-seed${seed}`);
  if (expectedDir && !want) throw new Error(`no native answers for ${match}-seed${seed} in ${expectedDir}`);
  if (want) {
    const got = result.lines;
    const first = want.findIndex((line, i) => got[i] !== line);
    if (first >= 0 || got.length !== want.length)
      throw new Error(`answers differ from the native driver's at line ${first >= 0 ? first + 1 : want.length + 1}:\n` +
                      `  native:  ${(want[first] || '(end)').slice(0, 200)}\n  browser: ${(got[first] || '(end)').slice(0, 200)}`);
  }
  return `${result.lines.length} answer lines in ${result.ms.toFixed(0)} ms`;
}

// --- the game page: a phone's touches through the DevTools protocol

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Game {
  constructor(page, cdp) { this.page = page; this.cdp = cdp; this.fingers = 0; }
  // A new tab; open() also loads the game in it and waits for its first scene.
  static async tab(browser) {
    const page = await browser.newPage();
    // A phone's sound policy, which this headless browser does not apply: a
    // page's sound starts suspended and resumes only once the page has had a
    // user activation (a tap's end, a click, a key; not a touch's start).
    await page.evaluateOnNewDocument(() => {
      const Real = window.AudioContext || window.webkitAudioContext;
      if (!Real) return;
      // (headless, navigator.userActivation counts the test's own navigation)
      let activated = false;
      for (const type of ['touchend', 'click', 'keydown', 'mousedown', 'pointerup'])
        window.addEventListener(type, () => { activated = true; }, true);
      const resume = Real.prototype.resume;
      Real.prototype.resume = function () {
        if (!activated) return Promise.resolve();  // stays suspended
        return resume.call(this);
      };
      class PhoneAudioContext extends Real {
        constructor(...a) {
          super(...a);
          if (!activated) this.suspend();
        }
      }
      window.AudioContext = window.webkitAudioContext = PhoneAudioContext;
    });
    await page.emulate({ viewport: phone, userAgent: await browser.userAgent() });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    const game = new Game(page, await page.createCDPSession());
    game.errors = errors;
    return game;
  }
  static async open(browser, url) {
    const game = await Game.tab(browser);
    await game.load(url);
    return game;
  }
  async load(url) {
    await this.page.goto(url);
    await this.page.waitForFunction(() => window.duskward && window.duskward.ready && window.duskward.scene,
                                    { timeout: 60000 });
  }
  scene() { return this.page.evaluate(() => window.duskward.scene); }
  async waitScene(name, timeout = 60000) {
    try {
      await this.page.waitForFunction((n) => window.duskward.scene === n, { timeout }, name);
    } catch (e) {
      throw new Error(`the scene '${name}' did not come (still '${await this.scene()}')`);
    }
    await sleep(300);  // a few frames of it
  }
  getInt(key) { return this.page.evaluate((k) => window.duskward.getInt(k), key); }
  getString(key) { return this.page.evaluate((k) => window.duskward.getString(k), key); }
  // Where an object is, in page (CSS) pixels.
  async where(path) {
    const p = await this.page.evaluate((path) => {
      const at = JSON.parse(Module.ccall('dw_web_screen_point', 'string', ['string'], [path]));
      if (at.x === undefined) return null;
      const c = document.getElementById('canvas');
      return { x: at.x * c.clientWidth / at.width, y: at.y * c.clientHeight / at.height, world: at.world };
    }, path);
    if (!p) throw new Error(`${path} is not on the screen`);
    return p;
  }
  async controls() {
    return this.page.evaluate(() => {
      const t = JSON.parse(Module.ccall('dw_web_touch_controls', 'string', [], []));
      const c = document.getElementById('canvas');
      const k = c.clientWidth / c.width;
      const circle = (v) => ({ x: v[0] * k, y: v[1] * k, r: v[2] * k });
      return { on: t.on, stick: circle(t.stick), fire: circle(t.fire) };
    });
  }
  touch(type, points) {
    return this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  async tap(path) {
    const p = await this.where(path);
    const id = ++this.fingers;
    await this.touch('touchStart', [{ ...p, id }]);
    await sleep(80);
    await this.touch('touchEnd', []);
    await sleep(250);
  }
}

// A first visit: the page and then the offline copy (once it is made) ask for
// each of the game's files once, and get them compressed.
async function firstDownload(game, served) {
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  await sleep(500);
  const notes = [];
  for (const file of ['duskward.js', 'duskward.wasm', 'duskward.data']) {
    const sent = served.filter((r) => r.path === `/${file}` && r.status === 200);
    if (sent.length !== 1) throw new Error(`${file} was sent ${sent.length} times on a first visit`);
    if (sent[0].encoding !== 'br') throw new Error(`${file} was sent with '${sent[0].encoding}', not brotli`);
    notes.push(`${file} once`);
  }
  return notes.join(', ') + ', brotli';
}

async function firstStart(game) {
  await game.waitScene('intro');
  await screenshot(game.page, 'intro');
  if (await game.getString('nomeuser') !== '') throw new Error('a first start found a name already');
  await game.tap('Canvas/Play');
  await game.waitScene('nome');
  await screenshot(game.page, 'name-entry');
}

// A phone's keyboard composes a word in the field (each keystroke replaces the
// word so far) and then commits it; a Backspace and a second word follow.
// Right after the name is saved the page is loaded anew: the name is kept.
async function typeName(game, url) {
  await game.tap('Canvas/Ask/Input');
  // The page's own text field has the focus: a phone shows its keyboard for it.
  await game.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'typing',
                                  { timeout: 5000 }).catch(() => { throw new Error('no text field took the keyboard'); });
  const compose = async (word) => {
    for (let i = 1; i <= word.length; i++) {
      await game.cdp.send('Input.imeSetComposition', { text: word.slice(0, i), selectionStart: i, selectionEnd: i });
      await sleep(60);
    }
    await game.cdp.send('Input.insertText', { text: word });
    await sleep(100);
  };
  await compose('Mar');
  await game.page.keyboard.press('Backspace');
  await sleep(100);
  await compose('k');
  await sleep(300);
  await screenshot(game.page, 'name-typed');
  const field = await game.page.evaluate(() => document.getElementById('typing').value);
  if (field !== 'Mak') throw new Error(`the text field holds '${field}', not 'Mak'`);
  // The keyboard put away and the field tapped again: the keyboard comes back
  // (the field is focused anew in the tap).
  await game.page.evaluate(() => {
    window.refocused = 0;
    document.getElementById('typing').addEventListener('focus', () => window.refocused++);
  });
  await game.tap('Canvas/Ask/Input');
  if (!(await game.page.evaluate(() => window.refocused > 0 && document.activeElement.id === 'typing')))
    throw new Error('a tap on the name field did not focus the text field again');
  await game.tap('Canvas/Ask/Save');
  const name = await game.getString('nomeuser');
  if (name !== 'Mak') throw new Error(`the name saved is '${name}', not 'Mak' ('Mar', Backspace, 'k' composed)`);
  await sleep(1000);
  await game.load(url);
  const kept = await game.getString('nomeuser');
  if (kept !== 'Mak') throw new Error(`a reload 1 s after the name was saved found '${kept}', not 'Mak'`);
  await game.waitScene('intro');
  await game.tap('Canvas/Play');
  await game.waitScene('nome');
  await game.tap('Canvas/Known/Continue');
  await game.waitScene('menu');
  await screenshot(game.page, 'menu');
  return `'${name}' saved and kept across a reload`;
}

// The system takes the WebGL context (phones do under memory pressure) and
// gives it back: the picture comes back and the game plays on.
async function contextLost(game) {
  const lost = await game.page.evaluate(async () => {
    const gl = document.getElementById('canvas').getContext('webgl2');
    const ext = gl && gl.getExtension('WEBGL_lose_context');
    if (!ext) return 'no WEBGL_lose_context';
    ext.loseContext();
    await new Promise((r) => setTimeout(r, 500));
    if (!gl.isContextLost()) return 'the context was not lost';
    ext.restoreContext();
    return '';
  });
  if (lost) throw new Error(lost);
  await game.page.waitForFunction(() => window.duskward.contextRestored > 0, { timeout: 10000 })
    .catch(() => { throw new Error('the context never came back (nothing prevented the loss\'s default?)'); });
  await sleep(800);
  const log = await game.page.evaluate(() => window.duskward.log.join('\n'));
  if (!/the GL context is back/.test(log)) throw new Error('the game did not make its picture again');
  await screenshot(game.page, 'after-context-restored');
  return 'lost, restored, drawn again';
}

async function playAMatch(game) {
  await game.tap('Canvas/Home/Play');
  await game.page.waitForFunction(() => /^wave\d$/.test(window.duskward.scene), { timeout: 90000 })
    .catch(async () => { throw new Error(`no match started (scene '${await game.scene()}')`); });
  await sleep(1500);
  const c = await game.controls();
  if (!c.on) throw new Error('the on-screen controls are off on a touch device');
  const before = (await game.where('#Player')).world;
  await screenshot(game.page, 'match');
  // One finger pushes the stick forward, another holds fire: at once.
  await game.touch('touchStart', [{ x: c.stick.x, y: c.stick.y, id: 1 }]);
  await game.touch('touchStart', [{ x: c.stick.x, y: c.stick.y, id: 1 }, { x: c.fire.x, y: c.fire.y, id: 2 }]);
  for (let i = 1; i <= 10; i++) {
    await game.touch('touchMove', [{ x: c.stick.x, y: c.stick.y - c.stick.r * 0.1 * i, id: 1 }, { x: c.fire.x, y: c.fire.y, id: 2 }]);
    await sleep(30);
  }
  await sleep(3000);
  await screenshot(game.page, 'moving-and-firing');
  await game.touch('touchEnd', []);
  const after = (await game.where('#Player')).world;
  const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
  if (!(moved > 1)) throw new Error(`the hero moved ${moved.toFixed(2)} m with the stick pushed for 3 s`);
  // "Back to menu" asks first; the match is left once the player says so.
  await game.tap('HUD/QuitButton');
  await game.tap('HUD/QuitAsk/Yes');
  await game.waitScene('menu', 90000);
  await screenshot(game.page, 'back-in-menu');
  return `the hero walked ${moved.toFixed(1)} m`;
}

async function reloadKeepsTheSave(game, url) {
  const kept = { name: await game.getString('nomeuser'), stars: await game.getInt('star'),
                 tutorial: await game.getInt('tutorial'), hero: await game.getInt('hero') };
  // The tab goes to the background: the page writes the save and the browser's
  // copy of it, with no frame to come. Then the page is loaded anew.
  const saves = await game.page.evaluate(() => window.duskward.saves);
  await game.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await game.page.waitForFunction((n) => window.duskward.saves > n, { timeout: 10000 }, saves)
    .catch(() => { throw new Error('hiding the tab stored no save'); });
  await screenshot(game.page, 'paused-in-the-background');
  await game.load(url);
  await screenshot(game.page, 'after-reload');
  const now = { name: await game.getString('nomeuser'), stars: await game.getInt('star'),
                tutorial: await game.getInt('tutorial'), hero: await game.getInt('hero') };
  if (JSON.stringify(now) !== JSON.stringify(kept))
    throw new Error(`after a reload the save reads ${JSON.stringify(now)}, before it ${JSON.stringify(kept)}`);
  return `name '${now.name}', ${now.stars} stars kept`;
}

// The site's data is cleared under the running game (the browser closes the
// save's connection): the next copy fails and says so on the page, then is
// tried again and stores everything; a reload still finds the name.
async function failedSaveShownAndRetried(game, url) {
  const name = await game.getString('nomeuser');
  await game.cdp.send('Storage.clearDataForOrigin', { origin: new URL(url).origin, storageTypes: 'indexeddb' });
  await game.page.evaluate(() => {
    FS.writeFile('/save/after-clearing', 'stored again');
    Module.duskwardSyncSave();
  });
  await game.page.waitForFunction(() => window.duskward.saveError !== '', { timeout: 10000 })
    .catch(() => { throw new Error('a copy into a cleared store reported no failure'); });
  const shown = await game.page.evaluate(() => {
    const n = document.getElementById('notice');
    return getComputedStyle(n).display !== 'none' ? n.textContent : '';
  });
  if (!/not being saved/.test(shown)) throw new Error(`the page shows '${shown}' for a failed save`);
  await screenshot(game.page, 'save-failed-notice');
  await game.page.waitForFunction(() => window.duskward.saveError === '', { timeout: 15000 })
    .catch(async () => { throw new Error(`the save was not stored on retry (${await game.page.evaluate(() => window.duskward.saveError)})`); });
  await game.load(url);
  const now = await game.page.evaluate(() => ({
    name: window.duskward.getString('nomeuser'), file: FS.analyzePath('/save/after-clearing').exists }));
  if (now.name !== name || !now.file)
    throw new Error(`after the retry a reload reads ${JSON.stringify(now)}; the name was '${name}'`);
  return `'${shown.slice(0, 60)}…', then stored on retry`;
}

// The game open in a second tab of the same site: that tab waits, saying why,
// while the first keeps playing, and takes over with the first one's save once
// it closes. Returns the second tab, which the later steps play in.
async function secondTab(browser, first, url) {
  const second = await Game.tab(browser);
  await second.page.goto(url);
  await second.page.waitForFunction(() => window.duskward && window.duskward.otherTab, { timeout: 60000 })
    .catch(() => { throw new Error('the second tab does not say the game is open in another tab'); });
  await sleep(1500);
  const told = await second.page.evaluate(() => ({
    ready: window.duskward.ready, text: document.getElementById('status').textContent,
    shown: getComputedStyle(document.getElementById('status')).display !== 'none',
  }));
  if (told.ready) throw new Error('the second tab started the game while the first had it open');
  if (!told.shown || !/open in another tab/.test(told.text))
    throw new Error(`the second tab shows '${told.shown ? told.text : '(nothing)'}'`);
  await screenshot(second.page, 'second-tab-waits');
  // The first tab plays on, and stores something more before it closes.
  const scene = await first.scene();
  if (!(await first.page.evaluate(() => window.duskward.ready)) || !scene)
    throw new Error('the first tab stopped when a second one opened');
  const kept = { name: await first.getString('nomeuser'), stars: await first.getInt('star') };
  const saves = await first.page.evaluate(() => {
    FS.writeFile('/save/last-words', 'stored by the first tab as it closes');
    Module.duskwardSyncSave();
    return window.duskward.saves;
  });
  // A tab in the background draws no frames: look by the clock, not by frame.
  await first.page.waitForFunction((n) => window.duskward.saves > n, { timeout: 10000, polling: 100 }, saves)
    .catch(() => { throw new Error('the first tab, in the background, stored nothing'); });
  if (first.errors.length) throw new Error(`the first tab reported: ${first.errors.join('; ')}`);
  await first.page.close();
  await second.page.waitForFunction(() => window.duskward.ready && window.duskward.scene, { timeout: 60000 })
    .catch(() => { throw new Error('the second tab did not take over when the first closed'); });
  const now = await second.page.evaluate(() => ({
    name: window.duskward.getString('nomeuser'), stars: window.duskward.getInt('star'),
    lastWords: FS.analyzePath('/save/last-words').exists, otherTab: window.duskward.otherTab,
  }));
  if (now.otherTab) throw new Error('the second tab still says the game is open elsewhere');
  if (!now.lastWords) throw new Error('the second tab read the save from before the first tab last stored it');
  if (now.name !== kept.name || now.stars !== kept.stars)
    throw new Error(`the second tab reads ${JSON.stringify(now)}, the first had ${JSON.stringify(kept)}`);
  await second.waitScene(await second.scene());
  await screenshot(second.page, 'second-tab-took-over');
  return { game: second, note: `waited, then took over in '${await second.scene()}' as '${now.name}'` };
}

// In a match the store changes all the time; a reload 1 s after a change keeps
// it, even when the page's own copy at unload never runs (a browser may cut it off).
async function matchProgressKept(game, url) {
  await game.load(`${url}?scene=wave0&autoplay=1`);
  await game.page.waitForFunction(() => window.duskward.getInt('score') > 0, { timeout: 180000, polling: 100 })
    .catch(() => { throw new Error('the autoplay scored nothing in three minutes'); });
  const first = await game.getInt('score');
  await game.page.waitForFunction((n) => window.duskward.getInt('score') !== n, { timeout: 60000, polling: 50 }, first)
    .catch(() => { throw new Error(`the score stayed at ${first} for a minute`); });
  const changed = await game.getInt('score');
  await sleep(1000);
  const cost = await game.page.evaluate(() => {
    Module._dw_web_suspend = function () {};  // no save at the unload: only what was written through
    return window.duskward.lastSave;
  });
  await game.load(url);
  const kept = await game.getInt('score');
  if (kept < changed) throw new Error(`a reload 1 s after the score became ${changed} found ${kept}`);
  await game.waitScene('intro');
  const copy = cost ? `, each copy ${(cost.bytes / 1024).toFixed(0)} KiB in ${cost.ms.toFixed(0)} ms` : '';
  return `score ${changed} kept (${kept} stored)${copy}`;
}

async function boardKeyboard(game, url) {
  // A match with a score to enter: the autoplay plays until it has one, then Finish.
  await game.load(`${url}?scene=wave0&autoplay=1`);
  await game.page.waitForFunction(() => window.duskward.getInt('score') > 0, { timeout: 180000, polling: 500 })
    .catch(() => { throw new Error('the autoplay scored nothing in three minutes'); });
  const score = await game.getInt('score');
  await game.tap('HUD/ExitButton');
  await game.waitScene('rank');
  await sleep(1500);  // the keyboard rises
  await screenshot(game.page, 'board-keyboard');
  for (const key of ['Key b', 'Key o', 'Key b']) await game.tap(`Teclado/${key}`);
  await screenshot(game.page, 'board-keyboard-typed');
  await game.tap('Teclado/Key done');
  await sleep(500);
  // The board starts from the player's name; the taps add to it.
  const name = await game.getString('0LScoreName'), want = (await game.getString('nomeuser')) + 'bob';
  if (name.toLowerCase() !== want.toLowerCase()) throw new Error(`the board's first row is '${name}', not '${want}'`);
  const rowScore = await game.getInt('0LScore');
  if (rowScore !== score) throw new Error(`the board's first row has ${rowScore} points, the match ${score}`);
  await screenshot(game.page, 'board');
  return `row 1 is '${name}' with ${score} points`;
}

async function corruptSaveMovedAside(game, url) {
  // Spoil the stored save from a page of the same site that does not run the
  // game, as a broken disk or an old build might leave it.
  await game.page.goto(`${url}match.html?match=none`);
  const spoiled = await game.page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/save');
    open.onerror = () => resolve('no stored save to spoil');
    open.onsuccess = () => {
      const tx = open.result.transaction('FILE_DATA', 'readwrite');
      const files = tx.objectStore('FILE_DATA');
      const get = files.get('/save/save.sqlite');
      get.onsuccess = () => {
        if (!get.result) return resolve('no stored save to spoil');
        get.result.contents = new TextEncoder().encode('this is no save file at all, just words and more words');
        files.put(get.result, '/save/save.sqlite');
        files.delete('/save/save.sqlite-wal');
      };
      tx.oncomplete = () => resolve('');
      tx.onerror = () => resolve(String(tx.error));
    };
  }));
  if (spoiled) throw new Error(spoiled);
  await game.load(url);
  await sleep(500);
  const seen = await game.page.evaluate(() => ({
    files: FS.readdir('/save'), log: window.duskward.log.join('\n'), name: window.duskward.getString('nomeuser'),
  }));
  const aside = seen.files.find((f) => f.startsWith('save.sqlite.corrupt-'));
  if (!aside) throw new Error(`the spoilt save was not moved aside (the folder holds ${seen.files.join(', ')})`);
  if (!/unreadable/.test(seen.log)) throw new Error('the spoilt save was not reported');
  if (seen.name !== '') throw new Error(`a spoilt save still gave the name '${seen.name}'`);
  await screenshot(game.page, 'fresh-start-after-a-spoilt-save');
  // The moved-aside copy is kept in the browser too.
  await game.page.evaluate(() => Module._dw_web_suspend());
  await sleep(1000);
  await game.load(url);
  const kept = await game.page.evaluate((f) => FS.readdir('/save').includes(f), aside);
  if (!kept) throw new Error(`${aside} was not kept across a reload`);
  return `kept as ${aside}`;
}

// The browser starts the page's sound suspended (as a phone's does, by the
// autoplay policy); the first tap starts it; a hidden tab suspends it and a
// shown one resumes it. A hidden menu is not paused: PLAY works after it.
async function soundOnFirstTap(game) {
  const audio = () => game.page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext
    ? Module.SDL2.audioContext.state : 'none'));
  const before = await audio();
  if (before !== 'suspended') throw new Error(`before any tap the sound is '${before}', not suspended`);
  await game.tap('Canvas/Title');
  await game.page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: 5000 })
    .catch(async () => { throw new Error(`sound is '${await audio()}' after a tap`); });
  await setHidden(game, true);
  await game.page.waitForFunction(() => Module.SDL2.audioContext.state === 'suspended', { timeout: 5000 })
    .catch(async () => { throw new Error(`sound is '${await audio()}' in a hidden tab`); });
  await setHidden(game, false);
  await game.page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: 5000 })
    .catch(async () => { throw new Error(`sound is '${await audio()}' once the tab is shown again`); });
  return `sound ${before}, running after a tap, suspended while hidden, running again`;
}

async function setHidden(game, hidden) {
  await game.page.evaluate((hidden) => {
    if (hidden) Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    else delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The pause menu's Quit game: a page cannot close itself, so the game goes
// back to its intro, ready to play again.
async function quitToIntro(game) {
  // The first tap back in the menu may go to the advert card the match's end put up.
  for (let i = 0; i < 3 && (await game.scene()) === 'menu'; i++) {
    await game.tap('Canvas/Home/Play');
    await sleep(2000);
  }
  await game.page.waitForFunction(() => /^wave\d$/.test(window.duskward.scene), { timeout: 90000 })
    .catch(async () => { throw new Error(`no match started (scene '${await game.scene()}')`); });
  await sleep(1000);
  // A second match may open with the house advert card: a tap puts it away.
  const c = await game.controls();
  await game.touch('touchStart', [{ x: c.stick.x + 200, y: 60, id: ++game.fingers }]);
  await sleep(80);
  await game.touch('touchEnd', []);
  await sleep(600);
  await game.page.focus('#canvas');
  for (const key of ['Escape', 'ArrowDown', 'ArrowDown']) {
    await game.page.keyboard.press(key);
    await sleep(150);
  }
  await screenshot(game.page, 'pause-quit-game');
  for (const key of ['Enter', 'ArrowLeft', 'Enter']) {
    await game.page.keyboard.press(key);
    await sleep(150);
  }
  await game.waitScene('intro', 30000);
  const ended = await game.page.evaluate(() => window.duskward.ended);
  if (ended) throw new Error('the page says the game has ended');
  await screenshot(game.page, 'quit-back-to-the-intro');
  await game.tap('Canvas/Play');
  await game.waitScene('nome');
  await game.tap('Canvas/Known/Continue');
  await game.waitScene('menu');
  return 'back at the intro, then the menu again';
}

// The frame cap holds where the browser calls for frames at the screen's rate.
async function frameCapHolds(game, url) {
  await game.load(`${url}?frame_cap=20`);
  await sleep(500);
  const got = await game.page.evaluate(() => new Promise((resolve) => {
    const f0 = Module._dw_web_frames(), t0 = performance.now();
    let calls = 0;
    const tick = () => {
      calls++;
      if (performance.now() - t0 < 2000) requestAnimationFrame(tick);
      else resolve({ fps: (Module._dw_web_frames() - f0) * 1000 / (performance.now() - t0), calls });
    };
    requestAnimationFrame(tick);
  }));
  if (got.fps > 24) throw new Error(`${got.fps.toFixed(1)} frames a second with a cap of 20 (${got.calls} browser frames in 2 s)`);
  await game.load(url);
  return `${got.fps.toFixed(1)} fps with a cap of 20, over ${got.calls} browser frames`;
}

async function playsOffline(game, url) {
  // The offline copy is in place once the service worker controls the page.
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  await game.load(url);
  const controlled = await game.page.evaluate(() => !!navigator.serviceWorker.controller);
  if (!controlled) throw new Error('no service worker controls the page');
  await game.page.setOfflineMode(true);
  try {
    await game.load(url);
    await game.waitScene('intro');
    await screenshot(game.page, 'offline-intro');
  } finally {
    await game.page.setOfflineMode(false);
  }
  return 'the intro came with the network off';
}

async function main() {
  const { server, url } = await serve(siteDir);
  const served = [];  // what the server sent: {path, status, encoding}
  server.on('request', (req, res) => res.on('finish', () => served.push({
    path: req.url.split('?')[0], status: res.statusCode, encoding: res.getHeader('content-encoding') || '' })));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'duskward-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
                '--autoplay-policy=user-gesture-required'];  // as a phone's browser: no sound before a tap
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, userDataDir: profile, args,
  });
  let game = null;
  const inGame = (step) => async () => {
    if (!game) throw new Error('the game page did not open');
    return step(game, url);
  };
  const steps = [
    ['first start: the intro, each file downloaded once and compressed', async () => {
      game = await Game.open(browser, url);
      await game.waitScene('intro');
      return firstDownload(game, served);
    }],
    ['sound starts on the first tap and stops in a hidden tab', inGame(soundOnFirstTap)],
    ['the intro, then the name entry', inGame(firstStart)],
    ['the name composed on the phone keyboard is saved as typed and kept by a reload, then the menu', inGame(typeName)],
    ['a lost GL context comes back', inGame(contextLost)],
    ['PLAY: a match, moved with the stick and fired at once, then back to the menu', inGame(playAMatch)],
    ['Quit game in the pause menu goes back to the intro', inGame(quitToIntro)],
    ['a reload keeps the name and the stars', inGame(reloadKeepsTheSave)],
    ['a save that fails says so on the page and is stored on retry', inGame(failedSaveShownAndRetried)],
    ['a second tab waits while the game is open in the first, and takes over when it closes', inGame(async () => {
      const { game: second, note } = await secondTab(browser, game, url);
      game = second;
      return note;
    })],
    ['a reload 1 s after a match changed the score keeps it', inGame(matchProgressKept)],
    ['the score board\'s 3D keyboard takes taps', inGame(boardKeyboard)],
    ['the frame cap holds in the browser', inGame(frameCapHolds)],
    ['the installed copy plays offline', inGame(playsOffline)],
    ['a spoilt stored save is moved aside and reported, and the game starts afresh', inGame(corruptSaveMovedAside)],
    ['a wave-defence match in the browser gives the native answers', () => playMatch(browser, url, 'wave', 3)],
    ['a battle match in the browser gives the native answers', () => playMatch(browser, url, 'battle1', 5)],
  ];
  let passed = 0, failed = 0;
  for (const [name, run] of steps) {
    const t0 = Date.now();
    try {
      const note = await run();
      console.log(`ok    ${name} (${note || ''}${note ? ', ' : ''}${Date.now() - t0} ms)`);
      ++passed;
    } catch (e) {
      console.log(`FAIL  ${name}\n      ${String(e && e.message || e).split('\n').join('\n      ')}`);
      if (game) await game.page.screenshot({ path: path.join(outDir, `failed-${passed + failed + 1}.png`) }).catch(() => {});
      ++failed;
    }
  }
  if (game && game.errors.length) {
    console.log(`FAIL  the game page reported no errors\n      ${game.errors.join('\n      ')}`);
    ++failed;
  }
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  console.log(`screenshots in ${outDir}`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(`browser test: ${e && e.stack || e}`);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
