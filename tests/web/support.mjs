// What the browser tests share: the page served on a free port, Debian's
// Chromium driven by playwright-core, and headless runs of the native toy
// for the reference pictures and traces.
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { inflateSync } from 'node:zlib';

import { chromium } from 'playwright-core';

import { serve } from '../../tools/web/serve.mjs';

const root = resolve(import.meta.dirname ?? new URL('.', import.meta.url).pathname, '../..');
export const site = join(root, 'build-web/site');
export const toy = resolve(root, process.env.TIZZY_BIN || 'build-webhost/tizzymop');

function chromiumPath() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/lib/chromium/chromium'])
    if (p && existsSync(p)) return p;
  throw new Error('Chromium not found: run scripts/setup-debian --tests, or set CHROMIUM');
}

// One browser and one server for a test file; call close() when done.
// With a host name, the page is reached by that name (mapped to this
// machine), which is no secure context as 127.0.0.1 is.
export async function start({ hostName = null } = {}) {
  if (!existsSync(join(site, 'index.html'))) throw new Error('no page in build-web/site: run scripts/build-web');
  if (!existsSync(toy)) throw new Error(`no native toy at ${toy}: build it, or set TIZZY_BIN`);
  const served = await serve(site);
  const url = hostName ? served.url.replace('127.0.0.1', hostName) : served.url;
  const server = served.server;
  // playwright gives each launch a fresh profile of its own.
  const kArgs = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
    ...(hostName ? [`--host-resolver-rules=MAP ${hostName} 127.0.0.1`] : [])];
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: kArgs, timeout: 60_000 });
  // Every page the tests open keeps for them what it did (Tizzy.keys,
  // sounds, scheduled, played), unless opened with record: false: a
  // child's page keeps none of it.
  const recording = async (context) => {
    await context.addInitScript(() => { window.tizzyRecord = true; });
    return context;
  };
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async ({ record = true, ...options } = {}) => {
    const context = await newContext(options);
    return record ? recording(context) : context;
  };
  return {
    url,
    browser,
    // A browser with a profile on disk, as a family's is (not incognito).
    persistent: async (dir) => recording(await chromium.launchPersistentContext(dir, {
      executablePath: chromiumPath(), args: kArgs, timeout: 60_000, viewport: { width: 800, height: 600 },
    })),
    async close() {
      await browser.close();
      server.closeAllConnections?.();
      server.close();
    },
  };
}

// A fresh page at the given query; collects page errors and console lines.
export async function open(env, query = '', viewport = { width: 800, height: 600 }) {
  const page = await env.browser.newPage({ viewport });
  const errors = [];
  const lines = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => lines.push(m.text()));
  await page.goto(env.url + query);
  return { page, errors, lines };
}

// Until the program has taken n keystrokes in all and waits for the next.
export async function idle(page, n, timeout = 30_000) {
  await page.waitForFunction((k) => Tizzy.ended || (Tizzy.waitingForKey && Tizzy.keys.length >= k), n,
    { timeout, polling: 10 });
}

export async function picture(page) {
  const p = await page.evaluate(() => Tizzy.picture());
  return { width: p.width, height: p.height, rgba: Buffer.from(p.rgba, 'base64') };
}

const run = promisify(execFile);

// The window test's own reference: a headless PNG as the window shows it on a
// screen of width x height, by the layout rule and the window's scaler.
const pictureCheck = resolve(root, process.env.TIZZY_PICTURE_CHECK || join(dirname(toy), 'tests/sdl/tizzy_picture_check'));

export async function scaledForScreen(png, width, height) {
  if (!existsSync(pictureCheck)) throw new Error(`no ${pictureCheck}: build the window tests, or set TIZZY_PICTURE_CHECK`);
  const out = png.replace(/\.png$/, '') + `-${width}x${height}.png`;
  await run(pictureCheck, ['--render', png, String(width), String(height), out]);
  return readPng(out);
}

// The native toy, headless, in a scratch folder: { dir, trace: [calls], shot(name) }.
export async function headless(keys, args = []) {
  const dir = mkdtempSync(join(tmpdir(), 'tizzy-headless-'));
  const { stderr } = await run(toy, ['--headless', `--keys=${keys}`, '--trace=trace.jsonl', ...args],
    { cwd: dir, maxBuffer: 1 << 26 });
  if (stderr) throw new Error(`headless run: ${stderr}`);
  const trace = readFileSync(join(dir, 'trace.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  return {
    dir,
    trace,
    shot: (name) => readPng(join(dir, name)),
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

// The 8-bit RGB or RGBA pictures libpng writes, as RGBA.
export function readPng(path) {
  const data = readFileSync(path);
  if (data.readUInt32BE(0) !== 0x89504e47) throw new Error(`${path}: not a PNG`);
  let width = 0, height = 0, type = 0;
  const idat = [];
  for (let at = 8; at < data.length;) {
    const len = data.readUInt32BE(at);
    const kind = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error(`${path}: unsupported PNG`);
    } else if (kind === 'IDAT') idat.push(body);
    at += 12 + len;
  }
  const channels = type === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = v & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 0xff);
  for (let i = 0; i < width * height; i++)
    for (let k = 0; k < 3; k++) rgba[i * 4 + k] = rows[i * channels + k];
  return { width, height, rgba };
}

// How many pixels differ, and the first, for a readable failure.
export function compare(got, want) {
  if (got.width !== want.width || got.height !== want.height)
    return `size ${got.width}x${got.height}, expected ${want.width}x${want.height}`;
  let count = 0, first = null;
  for (let i = 0; i < want.rgba.length; i += 4) {
    if (got.rgba.readUInt32BE(i) !== want.rgba.readUInt32BE(i)) {
      count++;
      if (!first) first = `(${(i / 4) % want.width}, ${Math.floor(i / 4 / want.width)})`;
    }
  }
  return count ? `${count} pixels differ, the first at ${first}` : '';
}
