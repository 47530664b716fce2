// What the page keeps and what it takes from outside: nothing kept per key
// unless a test asks, every address parameter read whole, and a sound
// context closed under the page replaced by a new one.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { compare, headless, idle, open, picture, start } from './support.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await env?.close(); });

test('a page played for long keeps nothing per key', async (t) => {
  // Not the tests' own page: this one keeps no record, as a child's does.
  const page = await env.browser.newPage({ viewport: { width: 320, height: 240 }, record: false });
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

test('a sound context closed under the page: the next note opens a new one and is heard', async () => {
  const page = await env.browser.newPage({ viewport: { width: 320, height: 240 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The page's contexts, so that the test can close one as a browser may.
  await page.addInitScript(() => {
    const Base = window.AudioContext;
    window.contexts = [];
    window.AudioContext = class extends Base {
      constructor(options) {
        super(options);
        window.contexts.push(this);
      }
    };
  });
  const heard = (n) => page.waitForFunction((k) => Tizzy.played.filter((c) => c.hz > 0).length >= k, n,
    { timeout: 10_000, polling: 10 });
  try {
    await page.goto(env.url + '?epoch=631152000');
    await idle(page, 0);
    await page.keyboard.press('x');
    await page.keyboard.press('a');
    await heard(1);
    await page.evaluate(() => window.contexts[0].close());
    await page.keyboard.press('s');
    await page.keyboard.press('d');
    await heard(2);
    assert.equal(await page.evaluate(() => window.contexts.length), 2);
    assert.equal(await page.evaluate(() => window.contexts[1].state), 'running');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
