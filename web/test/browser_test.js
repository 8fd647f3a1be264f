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
  if (want) {
    const got = result.lines;
    const first = want.findIndex((line, i) => got[i] !== line);
    if (first >= 0 || got.length !== want.length)
      throw new Error(`answers differ from the native driver's at line ${first >= 0 ? first + 1 : want.length + 1}:\n` +
                      `  native:  ${(want[first] || '(end)').slice(0, 200)}\n  browser: ${(got[first] || '(end)').slice(0, 200)}`);
  }
  return `${result.lines.length} answer lines in ${result.ms.toFixed(0)} ms`;
}

async function main() {
  const { server, url } = await serve(siteDir);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'duskward-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
                '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, userDataDir: profile, args,
  });
  const steps = [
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
      ++failed;
    }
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
