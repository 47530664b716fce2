// A child at the keyboard: a few thousand seeded random keys, mashed and
// typed, with pops and vanishes. Nothing may go wrong in the page, the
// speaker must be silent at the end, and Q U must reach the end page.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { idle, open, start } from './support.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await env?.close(); });

// mulberry32: small, seeded, the same sequence everywhere.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Any key but those that end the toy early: Q (then U), and Page Down (its
// scan code is read as Q). The down arrow, which soon vanishes a balloon
// with a 13-second pop, gets runs of its own.
const letters = 'abcdefghijklmnoprstuvwxyz0123456789'.split('');
const kKeys = [
  ...letters, ...letters.map((c) => 'Shift+' + c.toUpperCase()).filter((k) => !/^Shift+\d$/.test(k)),
  ...'acsxz'.split('').map((c) => 'Control+' + c), ...'aqxz1'.split('').map((c) => 'Alt+' + c),
  'Space', 'Enter', 'Escape', 'Tab', 'Backspace', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
  'PageUp', 'Insert', 'Delete', 'F1', 'F2', 'F5', 'F9', 'F10', 'F12', 'Alt+F4', 'Control+w', 'Numpad5', 'Numpad8',
  'NumpadAdd', 'NumpadEnter', 'Shift', 'Control', 'Alt',
];

test('a few thousand random keys, pops and vanishes, then Q U', { timeout: 240_000 }, async () => {
  const next = random(20261220);
  const pick = () => kKeys[Math.floor(next() * kKeys.length)];
  const { page, errors } = await open(env, '?epoch=631152000');
  let pressed = 0;
  const taken = () => page.evaluate(() => Tizzy.keys.length);
  // A pop's burst begins 256, rest, 256, rest, 384 Hz.
  const pops = () => page.evaluate(() => {
    const near = (s, hz) => s && Math.abs(s.hz - hz) < 1;
    const s = Tizzy.sounds;
    return s.filter((_, i) => near(s[i], 256) && near(s[i + 1], 0) && near(s[i + 2], 256) && near(s[i + 3], 0) &&
      near(s[i + 4], 384)).length;
  });
  // One key at a time, each read before the next: an arrow grows or
  // shrinks the same balloon until it pops or vanishes (with a pop).
  const typeUntilPop = async (key, most) => {
    const before = await pops();
    for (let i = 0; i < most && (await pops()) === before; i++, pressed++) {
      const n = await taken();
      await page.keyboard.press(key);
      await idle(page, n + 1, 60_000);
    }
  };
  try {
    await idle(page, 0);
    await page.keyboard.press('x');
    for (let round = 0; round < 7; round++) {
      for (let i = 0; i < 400; i++, pressed++) await page.keyboard.press(pick());
      await idle(page, 0, 60_000);
      if (round === 1) await typeUntilPop('ArrowUp', 150);
      if (round === 3) await typeUntilPop('ArrowDown', 60);
    }
    assert.ok((await pops()) >= 2, 'a pop and a vanish were heard');
    await page.keyboard.press('q');
    await idle(page, (await taken()), 10_000);
    await page.keyboard.press('u');
    await page.waitForFunction(() => Tizzy.ended, null, { timeout: 10_000 });
    const end = await page.evaluate(() => ({ ended: Tizzy.ended, last: Tizzy.sounds[Tizzy.sounds.length - 1] }));
    assert.deepEqual(end.ended, { status: 0, why: '', again: true });
    assert.equal(end.last.hz, 0, 'the speaker is silent');
    assert.ok(await page.isVisible('#ended'), 'the end page is up');
    assert.ok(pressed >= 2500, `${pressed} keys`);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
