// The web build's closing figures, in headless Chromium (SwiftShader: software
// WebGL, so frame times are the CPU's):
//   - download size: what a first visit fetches, gzip-compressed;
//   - page load to the first frame of the intro (median of RUNS fresh loads);
//   - frame time of the wave-defence match at 1280x720, autoplay playing.
//   node bench/web/page_bench.js SITE_DIR [RUNS=5] [SECONDS=15] [WARMUP=35]
// (the warm-up lets the first wave in, 30 s into the match)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve');

const [siteDir, runsArg, secondsArg, warmupArg] = process.argv.slice(2);
if (!siteDir) { console.error('usage: page_bench.js SITE_DIR [RUNS] [SECONDS]'); process.exit(2); }
const runs = Number(runsArg || 5), seconds = Number(secondsArg || 15), warmup = Number(warmupArg || 35);
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor((s.length - 1) / 2)]; };
const pct = (a, p) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.floor(p * s.length))]; };
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';

function sizes() {
  const files = ['index.html', 'page.js', 'duskward.js', 'duskward.wasm', 'duskward.data'];
  let raw = 0, gz = 0;
  const parts = files.map((f) => {
    const b = fs.readFileSync(path.join(siteDir, f));
    const z = zlib.gzipSync(b, { level: 9 }).length;
    raw += b.length;
    gz += z;
    return `${f} ${mb(b.length)} -> ${mb(z)}`;
  });
  return { raw, gz, parts };
}

async function main() {
  const s = sizes();
  console.log(`download (gzip -9): ${mb(s.gz)} of ${mb(s.raw)}\n  ${s.parts.join('\n  ')}`);
  const wasmData = ['duskward.wasm', 'duskward.data']
    .map((f) => zlib.gzipSync(fs.readFileSync(path.join(siteDir, f)), { level: 9 }).length).reduce((a, b) => a + b);
  console.log(`wasm + data (gzip -9): ${mb(wasmData)}`);

  const { server, url } = await serve(siteDir);
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const launch = () => puppeteer.launch({ executablePath: process.env.DUSKWARD_CHROMIUM || '/usr/bin/chromium',
    headless: true, args, userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'duskward-bench-')) });

  // Page load to the intro's first frame: a fresh browser each time (no cache, no offline copy).
  const loads = [];
  for (let i = 0; i < runs; i++) {
    const browser = await launch();
    const page = await browser.newPage();
    await page.setViewport({ width: 844, height: 390 });
    await page.goto(`${url}?offline=0`);
    await page.waitForFunction(() => window.duskward && window.duskward.firstFrameMs > 0, { timeout: 60000 });
    loads.push(await page.evaluate(() => window.duskward.firstFrameMs));
    await browser.close();
  }
  console.log(`page load to the first intro frame: median ${median(loads).toFixed(0)} ms ` +
              `(${loads.map((x) => x.toFixed(0)).join(', ')})`);

  // The wave match at 1280x720 with the autoplay: frame intervals of the page.
  const browser = await launch();
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  await page.goto(`${url}?offline=0&scene=wave0&autoplay=1&touch=0`);
  await page.waitForFunction(() => window.duskward && window.duskward.scene === 'wave0', { timeout: 60000 });
  await new Promise((r) => setTimeout(r, warmup * 1000));
  const frames = await page.evaluate((ms) => new Promise((resolve) => {
    const t = [];
    const end = performance.now() + ms;
    const tick = (now) => { t.push(now); if (now < end) requestAnimationFrame(tick); else resolve(t); };
    requestAnimationFrame(tick);
  }), seconds * 1000);
  const dts = frames.slice(1).map((t, i) => t - frames[i]);
  const state = await page.evaluate(() => ({ wave: window.duskward.getInt('onda'), enemies: window.duskward.getInt('zombies') }));
  await browser.close();
  server.close();
  console.log(`wave match at 1280x720 (${dts.length} frames in ${seconds} s, wave ${state.wave}, ${state.enemies} enemies): ` +
              `median ${median(dts).toFixed(1)} ms, 95th percentile ${pct(dts, 0.95).toFixed(1)} ms, ` +
              `${(1000 * dts.length / (frames[frames.length - 1] - frames[0])).toFixed(1)} fps`);
}

main().catch((e) => { console.error(e); process.exit(1); });
