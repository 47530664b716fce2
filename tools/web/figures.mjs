// The web page's figures for the README, measured here in headless
// Chromium: file sizes, navigation to first frame, key to frame, and the
// CPU Chromium's processes spend while the toy waits for a key.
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

// Chromium's own CPU (every process of it, all children of this one) over 10 s while the toy waits.
const pid = process.pid;
function cpuSeconds() {
  const tick = 100;  // USER_HZ
  let sum = 0;
  const children = new Map();
  for (const d of readdirSync('/proc').filter((x) => /^\d+$/.test(x))) {
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      children.set(Number(d), { ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / tick });
    } catch { /* gone */ }
  }
  const inTree = (p) => { for (let q = p; q > 1; q = children.get(q)?.ppid ?? 0) if (q === pid) return true; return false; };
  for (const [p, c] of children) if (p !== pid && inTree(p)) sum += c.cpu;
  return sum;
}
async function idleCpu(what, settleMs) {
  await new Promise((r) => setTimeout(r, settleMs));
  const before = cpuSeconds();
  await new Promise((r) => setTimeout(r, 10_000));
  const used = cpuSeconds() - before;
  console.log(`CPU while waiting for a key, ${what}: ${(used / 10 * 100).toFixed(2)} % of a core (10 s)`);
}
// The sound stream is let go after 5 s at rest.
await idleCpu('in play, sound on, after the stream has rested', 6000);
await page.goto(url);
await waiting(0);
await idleCpu('on the intro (blinking cursor), sound not yet unlocked', 1000);

await browser.close();
server.close();
