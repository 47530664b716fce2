// The page as an app: installable (Chromium's own check finds nothing
// missing), and after one visit it starts and plays with the network off,
// from a copy named after the build that the next build replaces.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from '../../tools/web/serve.mjs';
import { compare, headless, idle, picture, site, start } from './support.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await env?.close(); });

// A page whose service worker has taken it over.
async function visit(context, url) {
  const page = await context.newPage({ viewport: { width: 800, height: 600 } });
  await page.goto(url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10_000 });
  return page;
}

test('Chromium finds the page installable, and its icons load', async () => {
  const profile = mkdtempSync(join(tmpdir(), 'tizzy-profile-'));
  const context = await env.persistent(profile);
  try {
    const page = await visit(context, env.url);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const { errors } = await cdp.send('Page.getAppManifest');
    assert.deepEqual(errors, []);
    const icons = await page.evaluate(async () => {
      const manifest = await (await fetch('manifest.webmanifest')).json();
      return Promise.all(manifest.icons.map(async (icon) => {
        const image = new Image();
        image.src = icon.src;
        await image.decode();
        return `${icon.sizes} ${image.naturalWidth}x${image.naturalHeight}`;
      }));
    });
    assert.deepEqual(icons, ['192x192 192x192', '512x512 512x512', 'any 256x256']);
    assert.equal(JSON.parse(readFileSync(join(site, 'manifest.webmanifest'), 'utf8')).display, 'fullscreen');
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
});

test('after one visit it starts and plays with the network off', async () => {
  const ref = await headless('<shot intro.png>xg<shot balloon.png>');
  const context = await env.browser.newContext();
  try {
    const page = await visit(context, env.url + '?epoch=631152000');
    await context.setOffline(true);
    await page.reload();
    await idle(page, 0);
    assert.equal(compare(await picture(page), ref.shot('intro.png')), '', 'intro');
    await page.keyboard.press('x');
    await idle(page, 1);
    await page.keyboard.press('g');
    await idle(page, 2);
    assert.equal(compare(await picture(page), ref.shot('balloon.png')), '', 'balloon');
  } finally {
    ref.remove();
    await context.close();
  }
});

test('a new build replaces the copy browsers keep', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tizzy-site-'));
  cpSync(site, dir, { recursive: true });
  const { server, url } = await serve(dir);
  const context = await env.browser.newContext();
  try {
    const page = await visit(context, url);
    const [old] = await page.evaluate(() => caches.keys());
    // What the next build changes: a file, and so the worker's cache name.
    const sw = readFileSync(join(dir, 'sw.js'), 'utf8');
    assert.ok(sw.includes(old));
    writeFileSync(join(dir, 'sw.js'), sw.replace(old, old + '-next'));
    const index = readFileSync(join(dir, 'index.html'), 'utf8');
    writeFileSync(join(dir, 'index.html'), index.replace('<title>Tizzymop</title>', '<title>Tizzymop next</title>'));
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    let keys = [];
    for (const until = Date.now() + 10_000; Date.now() < until; await new Promise((r) => setTimeout(r, 50))) {
      keys = await page.evaluate(() => caches.keys());
      if (keys.length === 1 && keys[0] !== old) break;
    }
    assert.deepEqual(keys, [old + '-next']);
    await page.reload();
    assert.equal(await page.title(), 'Tizzymop next');
  } finally {
    await context.close();
    server.closeAllConnections?.();
    server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
