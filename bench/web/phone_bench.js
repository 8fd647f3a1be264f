// The web build as a phone meets it, in headless Chromium (SwiftShader: software
// WebGL, so frame rates are the CPU's):
//   - a first visit and a second one (cold: a new profile; warm: the same
//     profile, the offline copy in place) over a 1.6 Mbit/s and a 9 Mbit/s link:
//     bytes on the wire (counted at the server's sockets, headers included) and
//     the time from the navigation to the intro's first frame;
//   - the wave-defence match with the autoplay at 844x390 CSS pixels and pixel
//     ratio 3 (the page caps the canvas at 2), with and without 4x CPU
//     throttling: frames a second over SECONDS after a warm-up, and the 3D
//     view's resolution scale the page settled on.
//   node bench/web/phone_bench.js SITE_DIR [SECONDS=10] [WARMUP=12]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve');

const [siteDir, secondsArg, warmupArg] = process.argv.slice(2);
if (!siteDir) { console.error('usage: phone_bench.js SITE_DIR [SECONDS] [WARMUP]'); process.exit(2); }
const seconds = Number(secondsArg || 10), warmup = Number(warmupArg || 12);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function chromium() {
  if (process.env.DUSKWARD_CHROMIUM) return process.env.DUSKWARD_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':'))
    if (fs.existsSync(path.join(dir, 'chromium'))) return path.join(dir, 'chromium');
  throw new Error('no chromium on PATH (set DUSKWARD_CHROMIUM)');
}

const phone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };

async function main() {
  const { server, url } = await serve(siteDir);
  let wire = 0;
  server.on('connection', (socket) => {
    const before = socket.bytesWritten;
    socket.on('close', () => { wire += socket.bytesWritten - before; });
  });
  // Bytes still on open (kept-alive) sockets are counted by closing them.
  const closeAll = () => new Promise((r) => { server.closeIdleConnections && server.closeIdleConnections(); setTimeout(r, 300); });
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const launch = (profile) => puppeteer.launch({ executablePath: chromium(), headless: true, args, userDataDir: profile });

  console.log('first visit and second visit (bytes on the wire, navigation to the first intro frame):');
  for (const mbps of [1.6, 9]) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'duskward-phone-'));
    for (const visit of ['cold', 'warm']) {
      const browser = await launch(profile);
      const page = await browser.newPage();
      await page.emulate({ viewport: phone, userAgent: await browser.userAgent() });
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 60, downloadThroughput: mbps * 1e6 / 8, uploadThroughput: mbps * 1e6 / 8 });
      await closeAll();
      wire = 0;
      await page.goto(url);
      await page.waitForFunction(() => window.duskward && window.duskward.firstFrameMs > 0, { timeout: 180000, polling: 100 });
      const ms = await page.evaluate(() => window.duskward.firstFrameMs);
      // The offline copy is made after the first frame: its requests count too.
      await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
      await sleep(1000);
      await browser.close();
      await closeAll();
      console.log(`  ${String(mbps).padStart(3)} Mbit/s ${visit}: ${(wire / 1e3).toFixed(1)} kB, first frame at ${(ms / 1000).toFixed(1)} s`);
    }
    fs.rmSync(profile, { recursive: true, force: true });
  }

  console.log(`wave match, autoplay, 844x390 at pixel ratio 3 (${seconds} s after ${warmup} s):`);
  for (const [label, throttle, query] of [['', 1, ''], [', 4x CPU throttling', 4, ''],
                                          [', canvas at the full ratio 3', 1, '&max_pixel_ratio=3'],
                                          [', canvas at ratio 1 (for comparison)', 1, '&max_pixel_ratio=1']]) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'duskward-phone-'));
    const browser = await launch(profile);
    const page = await browser.newPage();
    await page.emulate({ viewport: phone, userAgent: await browser.userAgent() });
    const cdp = await page.createCDPSession();
    await page.goto(`${url}?nosw&scene=wave0&autoplay=1${query}`);
    await page.waitForFunction(() => window.duskward && window.duskward.scene === 'wave0', { timeout: 90000 });
    if (throttle > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
    await sleep(warmup * 1000);
    // The game's own frames (the frame cap skips some of the browser's).
    const got = await page.evaluate((ms) => new Promise((resolve) => {
      const t = [];
      const end = performance.now() + ms;
      let last = Module._dw_web_frames();
      const tick = (now) => {
        const f = Module._dw_web_frames();
        if (f !== last) { t.push(now); last = f; }
        if (now < end) requestAnimationFrame(tick); else resolve(t);
      };
      requestAnimationFrame(tick);
    }), seconds * 1000);
    const state = await page.evaluate(() => ({
      scale: Module._dw_web_resolution_scale(), w: Module.canvas.width, h: Module.canvas.height }));
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
    const fps = (got.length - 1) / ((got[got.length - 1] - got[0]) / 1000);
    const dts = got.slice(1).map((x, i) => x - got[i]).sort((a, b) => a - b);
    // Software WebGL draws on the CPU: what else the machine runs shows in these figures.
    console.log(`  ${fps.toFixed(1)} fps${label} (p95 frame ${dts[Math.floor(0.95 * dts.length)].toFixed(1)} ms; ` +
                `canvas ${state.w}x${state.h}, 3D view at ${(100 * state.scale).toFixed(0)}%; ` +
                `machine load ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores)`);
  }
  server.close();
}

main().catch((e) => { console.error(`phone bench: ${e && e.stack || e}`); process.exit(1); });
