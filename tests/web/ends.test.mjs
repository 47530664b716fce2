// The ways the toy ends in a page: each leaves a still end page that says
// how to start again, and a key does start it again. Bad options in the
// address say what is wrong instead of starting.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { idle, open, start } from './support.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await env?.close(); });

const ended = (page) => page.waitForFunction(() => Tizzy.ended, null, { timeout: 20_000 }).then(() =>
  page.evaluate(() => Tizzy.ended));

const kEnds = [
  // [address, keys typed, status, what the end page says beyond "ended"]
  ['?mode=CGA', ['x', 'q', 'u'], 0, ''],
  ['?adapter=none', [], -2, ''],         // the error advice stays on the screen under it
  ['?adapter=herc', ['x'], -3, ''],      // no driver file for it: the advice waits for a key
  ['?mode=%3F', ['x', 'x', 'x'], 0, ''], // the help pages, a key for each
  ['?adapter=nine', [], -1, 'unknown adapter "nine"'],
  ['?volume=loud', [], -1, 'volume must be a whole number from 0 to 100'],
  ['?epoch=-5', [], -1, 'epoch must be a whole number of seconds'],
];

for (const [query, keys, status, why] of kEnds) {
  test(`the end page after ${query}`, async () => {
    const { page, errors } = await open(env, query);
    try {
      await page.waitForFunction(() => window.Tizzy && (Tizzy.waitingForKey || Tizzy.ended), null, { timeout: 10_000 });
      for (const k of keys) {
        if (await page.evaluate(() => Tizzy.ended)) break;
        const n = await page.evaluate(() => Tizzy.keys.length);
        await page.keyboard.press(k);
        await idle(page, n + 1);
      }
      const end = await ended(page);
      assert.equal(end.status, status);
      assert.ok(end.why.includes(why), end.why);
      assert.ok(await page.isVisible('#ended'));
      assert.match(await page.textContent('#ended'), /Tizzymop has ended — press a key to start again/);
      if (status >= -3 && status !== -1) {
        // A key starts it again: a fresh page, the intro or the first help page waiting.
        await Promise.all([page.waitForNavigation(), page.keyboard.press('x')]);
        await page.waitForFunction(() => window.Tizzy && (Tizzy.waitingForKey || Tizzy.ended), null, { timeout: 10_000 });
        if (status === 0) assert.equal(await page.evaluate(() => Tizzy.ended), null);
      }
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
}

test('F11 goes full screen; in full screen it is a key of the toy', async () => {
  const { page, errors } = await open(env, '?mute');
  try {
    await idle(page, 0);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 5000 });
    assert.deepEqual(await page.evaluate(() => Tizzy.keys), []);
    assert.equal(await page.isVisible('#full'), false);
    await page.keyboard.press('F11');
    await idle(page, 1);
    assert.deepEqual(await page.evaluate(() => Tizzy.keys), [0x8500]);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
