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
  // Checked whole: not cut to its first 63 bytes, all zeros, and taken as 0.
  [`?epoch=${'0'.repeat(100)}x`, [], -1, `epoch must be a whole number of seconds, not "${'0'.repeat(100)}x"`],
  // Read to the last character: a %00 ends no number early.
  ['?epoch=7%00x', [], -1, 'epoch must be a whole number of seconds'],
];

for (const [query, keys, status, why] of kEnds) {
  test(`the end page after ${query.length > 40 ? query.slice(0, 30) + '...' : query}`, async () => {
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
      const text = await page.textContent('#ended');
      if (status >= -3 && status !== -1) {
        assert.match(text, /Tizzymop has ended — press a key to start again/);
        // A key starts it again in the same page: the intro or the first help page waiting.
        await page.evaluate(() => { window.samePage = true; });
        await page.keyboard.press('x');
        await page.waitForFunction(() => Tizzy.runs === 2 && (Tizzy.waitingForKey || Tizzy.ended), null, { timeout: 10_000 });
        assert.equal(await page.evaluate(() => window.samePage), true);
        if (status === 0) assert.equal(await page.evaluate(() => Tizzy.ended), null);
      } else {
        // The same error would only come back: it says what to change instead.
        assert.doesNotMatch(text, /press a key/);
        assert.match(text, /Change that in the address .* and load the page again/);
        const runs = await page.evaluate(() => Tizzy.runs);
        await page.keyboard.press('x');
        assert.equal(await page.evaluate(() => Tizzy.runs), runs);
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

// Keys to the end and one more, in full screen: the page's own state after.
async function playToEnd(page) {
  for (const k of ['x', 'q', 'u']) {
    const n = await page.evaluate(() => Tizzy.keys.length);
    await page.keyboard.press(k);
    await idle(page, n + 1);
  }
  assert.equal((await ended(page)).status, 0);
}

test('after Q U a key starts it again in the same full screen, Keyboard Lock and sound stream', async () => {
  const { page, errors } = await open(env);
  try {
    await idle(page, 0);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => !!document.fullscreenElement && Tizzy.keyboardLocked, null, { timeout: 5000 });
    await page.waitForFunction(() => Tizzy.audioState === 'running', null, { timeout: 5000 });
    await playToEnd(page);
    await page.keyboard.press('x');
    await page.waitForFunction(() => Tizzy.runs === 2 && Tizzy.waitingForKey && !Tizzy.ended, null, { timeout: 10_000 });
    const state = await page.evaluate(() => ({
      full: !!document.fullscreenElement, locked: Tizzy.keyboardLocked, audio: Tizzy.audioState, contexts: Tizzy.audioContexts,
    }));
    assert.deepEqual(state, { full: true, locked: true, audio: 'running', contexts: 1 });
    // The second run's first note is heard through the same stream.
    const played = await page.evaluate(() => Tizzy.played.length);
    await page.keyboard.press('x');
    await page.keyboard.press('a');
    await page.waitForFunction((n) => Tizzy.played.length > n, played, { timeout: 5000 });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('memory stays flat over 100 runs started again in place', async (t) => {
  const { page, errors } = await open(env, '?mute');
  const cdp = await page.context().newCDPSession(page);
  const heap = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    const h = await cdp.send('Runtime.getHeapUsage');
    return { bytes: h.usedSize + (h.backingStorageSize ?? 0), instances: await page.evaluate(() => Tizzy.liveInstances()) };
  };
  try {
    await idle(page, 0);
    let before = null;
    for (let run = 1; run <= 100; run++) {
      await playToEnd(page);
      if (run === 10) before = await heap();
      await page.keyboard.press('x');
      await page.waitForFunction((r) => Tizzy.runs === r && Tizzy.waitingForKey, run + 1, { timeout: 10_000, polling: 10 });
    }
    const after = await heap();
    t.diagnostic(`after 10 runs ${JSON.stringify(before)}, after 100 ${JSON.stringify(after)}`);
    assert.ok(after.instances <= 2, `${after.instances} program instances alive`);
    const growth = after.bytes - before.bytes;
    assert.ok(growth < 2 << 20, `grew ${growth} bytes over 90 runs: ${JSON.stringify({ before, after })}`);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
