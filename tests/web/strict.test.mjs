// What the page keeps and what it takes from outside: nothing kept per key
// unless a test asks, and every address parameter read whole.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { compare, headless, idle, open, picture, start } from './support.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await env?.close(); });

test('a page played for long keeps nothing per key', async (t) => {
  // Not the tests' own page: this one keeps no record, as a child's does.
  const page = await env.browser.newPage({ viewport: { width: 320, height: 240 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const cdp = await page.context().newCDPSession(page);
  const heap = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    const h = await cdp.send('Runtime.getHeapUsage');
    return h.usedSize + (h.backingStorageSize ?? 0);
  };
  // Keys as autorepeat sends them: most come while a tone plays. The
  // first batch warms the page up; the second must leave nothing behind.
  const kKeys = 600;
  const mash = async () => {
    for (let i = 0; i < kKeys; i++) await page.keyboard.press('asdfghjkl'[i % 9]);
    await page.waitForFunction(() => Tizzy.waitingForKey, null, { timeout: 60_000, polling: 10 });
  };
  try {
    await page.goto(env.url + '?epoch=631152000');
    await page.waitForFunction(() => window.Tizzy && Tizzy.waitingForKey, null, { timeout: 10_000 });
    await mash();
    const first = await heap();
    await mash();
    const growth = (await heap()) - first;
    t.diagnostic(`${growth} bytes over ${kKeys} keys`);
    assert.ok(growth < kKeys * 100, `${growth} bytes kept over ${kKeys} keys`);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('a long parameter is read whole: 100 zeros and a 7 is the epoch 7', async () => {
  const ref = await headless('<shot intro.png>xg<shot balloon.png>', ['--epoch=7']);
  const { page, errors } = await open(env, `?epoch=${'0'.repeat(100)}7`);
  try {
    await idle(page, 0);
    await page.keyboard.press('x');
    await idle(page, 1);
    await page.keyboard.press('g');
    await idle(page, 2);
    assert.equal(compare(await picture(page), ref.shot('balloon.png')), '');
    assert.deepEqual(errors, []);
  } finally {
    ref.remove();
    await page.close();
  }
});
