// The web page's figures for the README, measured here in headless
// Chromium: file sizes, navigation to first frame, key to frame, and the
// CPU Chromium's processes spend while the toy waits for a key, beside what
// a bare page that only blinks a box costs it.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { chromium } from 'playwright-core';

import { serve } from './serve.mjs';

const site = process.argv[2] || 'build-web/site';
const executablePath = ['/usr/bin/chromium', '/usr/lib/chromium/chromium'].find((p) => {
  try { return readFileSync(p, { flag: 'r' }) && true; } catch { return false; }
});
const kb = (n) => (n / 1024).toFixed(1) + ' KB';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

for (const f of ['tizzymop.wasm', 'tizzymop.js', 'speaker.wasm', 'page.js', 'index.html', 'speaker-worklet.js']) {
  const data = readFileSync(join(site, f));
  console.log(`${f}: ${kb(data.length)} raw, ${kb(gzipSync(data, { level: 9 }).length)} gzip`);
}
const total = readdirSync(site).reduce((n, f) => n + gzipSync(readFileSync(join(site, f)), { level: 9 }).length, 0);
console.log(`the whole page: ${kb(total)} gzip`);

const { server, url } = await serve(site);
const browser = await chromium.launch({
  executablePath,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});

// Navigation to the intro on the canvas, on fresh pages.
const starts = [];
for (let i = 0; i < 10; i++) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(url);
  await page.waitForFunction(() => window.Tizzy && Tizzy.firstFrameMs !== null);
  starts.push(await page.evaluate(() => Tizzy.firstFrameMs));
  await page.close();
}
console.log(`start to first frame: ${median(starts).toFixed(0)} ms median, ${Math.max(...starts).toFixed(0)} ms worst (10 loads)`);

// Key to frame: from the key event to its balloon painted on the canvas.
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
await page.addInitScript(() => { window.tizzyRecord = true; });  // for Tizzy.keys
await page.goto(url);
const waiting = (n) => page.waitForFunction((k) => Tizzy.waitingForKey && Tizzy.keys.length >= k, n, { polling: 5 });
await waiting(0);
await page.keyboard.press('x');
await waiting(1);
const lags = [];
for (let i = 0; i < 100; i++) {
  await page.keyboard.press('abcdefghijklmnoprstvwxyz'[i % 24]);
  await waiting(2 + i);
  lags.push(await page.evaluate(() => Tizzy.lastFrameMs - Tizzy.lastKeyMs));
}
console.log(`key to frame: ${median(lags).toFixed(1)} ms median, ${Math.max(...lags).toFixed(1)} ms worst (100 keys, 1280 x 800)`);

// Chromium's own CPU (every process of it, all children of this one) over 10 s while the toy waits,
// by the process's kind (the page's renderer, the GPU process that composites, the browser).
const pid = process.pid;
function cpuSeconds() {
  const tick = 100;  // USER_HZ
  const children = new Map();
  for (const d of readdirSync('/proc').filter((x) => /^\d+$/.test(x))) {
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const kind = readFileSync(`/proc/${d}/cmdline`, 'utf8').match(/--type=([a-z-]+)/)?.[1] ?? 'browser';
      children.set(Number(d), { ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / tick, kind });
    } catch { /* gone */ }
  }
  const inTree = (p) => { for (let q = p; q > 1; q = children.get(q)?.ppid ?? 0) if (q === pid) return true; return false; };
  const sums = { all: 0 };
  for (const [p, c] of children) {
    if (p === pid || !inTree(p)) continue;
    sums.all += c.cpu;
    sums[c.kind] = (sums[c.kind] || 0) + c.cpu;
  }
  return sums;
}
async function idleCpu(what, settleMs) {
  await new Promise((r) => setTimeout(r, settleMs));
  const before = cpuSeconds();
  await new Promise((r) => setTimeout(r, 10_000));
  const after = cpuSeconds();
  const pc = (k) => ((after[k] - (before[k] || 0)) / 10 * 100).toFixed(2);
  const parts = ['renderer', 'gpu-process', 'browser'].filter((k) => k in after).map((k) => `${k} ${pc(k)}`);
  console.log(`CPU while waiting for a key, ${what}: ${pc('all')} % of a core (10 s; ${parts.join(', ')})`);
}
// The sound stream is let go after 5 s at rest.
await idleCpu('in play, sound on, after the stream has rested', 6000);
await page.close();
// The intro on a fresh page, twice, each beside Chromium's floor for a blink:
// a bare page that only shows and hides a cursor-sized box at the same
// period, each change a frame as the toy's is.
for (let round = 0; round < 2; round++) {
  const intro = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await intro.goto(url);
  await intro.waitForFunction(() => window.Tizzy && Tizzy.waitingForKey);
  const blinkMs = await intro.evaluate(() => Tizzy.blinkMs);
  await idleCpu('on the intro (blinking cursor), sound not yet unlocked', 3000);
  await intro.close();
  const bare = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await bare.setContent(`<body style="margin:0;background:#000"><div id="c"
    style="position:fixed;left:300px;top:300px;width:16px;height:4px;background:#aaa"></div></body>`);
  await bare.evaluate((ms) => {
    const box = document.getElementById('c');
    (function blink() {
      const t = performance.now(), phase = Math.floor(t / ms);
      box.style.visibility = phase % 2 === 0 ? 'visible' : 'hidden';
      setTimeout(blink, (phase + 1) * ms - t);
    })();
  }, blinkMs);
  await idleCpu(`a bare page blinking a box every ${blinkMs} ms (Chromium's floor for a blink)`, 3000);
  await bare.close();
}

await browser.close();
server.close();
