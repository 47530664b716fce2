// The page shows, pixel for pixel, what the headless toy writes as PNG for
// the same keys: the intro, a balloon, the pop's burst and its rainbow.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { compare, headless, idle, open, picture, start } from './support.mjs';

const kEpoch = 631152000;  // the headless default: the same balloons
const kModes = [{ name: 'VGA', mode: null }, { name: 'EGA', mode: 'EGA' }, { name: 'CGA', mode: 'CGA' }];

let env;
before(async () => { env = await start(); });
after(async () => { await env?.close(); });

// Up arrows after "xg" until the balloon pops (the background turns blue).
function upsToPop(trace) {
  let ups = 0, zero = false;
  for (const c of trace) {
    if (c.call === 'setbkcolor' && c.args[0] === 1) return ups;
    if (c.call !== 'getch') continue;
    if (zero && c.ret === 72) ups++;
    zero = !zero && c.ret === 0;
  }
  throw new Error('the balloon never popped');
}

// The pop's tune so far: the changes from its first note (256 Hz) on, after
// the popping key's own tone.
function tuneSince(from) {
  const s = Tizzy.sounds.slice(from);
  const first = s.findIndex((c) => Math.abs(c.hz - 256) < 1);  // the pitch the timer gives
  const tune = first < 0 ? [] : s.slice(first);
  return { notes: tune.filter((c) => c.hz > 0).length, quiet: tune.length > 0 && tune[tune.length - 1].hz === 0 };
}
const tune = (page, from) => page.evaluate(`(${tuneSince})(${from})`);

describe('the canvas matches the headless pictures', { concurrency: kModes.length }, () => {
  for (const { name, mode } of kModes) {
    test(name, async () => {
      const args = mode ? [mode] : [];
      const probe = await headless('xg' + '<up>'.repeat(200), args);
      const ups = upsToPop(probe.trace);
      probe.remove();
      // The burst is complete 78 ticks after the pop began, through its last
      // note (20 ticks); the rainbow from 179 ticks until 242.
      const ref = await headless(`<shot intro.png>xg<shot balloon.png>${'<up>'.repeat(ups)}` +
        '<+90><shot burst.png>a<+130><shot bow.png>a', args);

      const query = `?epoch=${kEpoch}` + (mode ? `&mode=${mode}` : '');
      const { page, errors } = await open(env, query);
      try {
        await idle(page, 0);
        assert.equal(compare(await picture(page), ref.shot('intro.png')), '', 'intro');
        await page.keyboard.press('x');
        await idle(page, 1);
        await page.keyboard.press('g');
        await idle(page, 2);
        assert.equal(compare(await picture(page), ref.shot('balloon.png')), '', 'balloon');
        for (let i = 1; i < ups; i++) {
          await page.keyboard.press('ArrowUp');
          await idle(page, 2 + i);
        }
        const from = await page.evaluate(() => Tizzy.sounds.length);
        await page.keyboard.press('ArrowUp');
        // The burst's six notes are played; the seventh (384 Hz, 20 ticks) holds the finished burst.
        await page.waitForFunction(`(${tuneSince})(${from}).notes >= 7`, null, { timeout: 30_000, polling: 10 });
        const burst = await picture(page);
        assert.equal((await tune(page, from)).notes, 7, 'the burst was caught before the rainbow began');
        assert.equal(compare(burst, ref.shot('burst.png')), '', 'burst');
        // The rainbow's seventh note has ended: 50 quiet ticks show it finished.
        await page.waitForFunction(`(({ notes, quiet }) => notes >= 14 && quiet)((${tuneSince})(${from}))`, null,
          { timeout: 30_000, polling: 10 });
        assert.equal(compare(await picture(page), ref.shot('bow.png')), '', 'rainbow');
        assert.deepEqual(errors, []);
      } finally {
        ref.remove();
        await page.close();
      }
    });
  }
});

// In play only what a key changed is drawn again; the screen must be what a
// whole repaint of the same picture gives, at whole and at uneven scales.
const kScreens = [[null, { width: 1280, height: 800 }], ['CGA', { width: 1000, height: 700 }]];

for (const [mode, viewport] of kScreens) {
  test(`the screen after keys is a whole repaint of the picture (${mode || 'VGA'}, ${viewport.width}x${viewport.height})`, async () => {
    const { page, errors } = await open(env, `?epoch=${kEpoch}` + (mode ? `&mode=${mode}` : ''), viewport);
    const screen = () => page.evaluate(() => {
      const c = document.getElementById('screen');
      return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
    });
    try {
      await idle(page, 0);
      const keys = ['x', 'g', 'a', 's', 'ArrowUp', 'ArrowUp', 'd', 'ArrowDown', 'k'];
      for (let i = 0; i < keys.length; i++) {
        await page.keyboard.press(keys[i]);
        await idle(page, i + 1);
      }
      const piecewise = await screen();
      // A resize and back repaints the whole screen from the picture.
      const sized = (w) => page.waitForFunction((k) => document.getElementById('screen').width === k, w);
      await page.setViewportSize({ width: viewport.width - 10, height: viewport.height });
      await sized(viewport.width - 10);
      await page.setViewportSize(viewport);
      await sized(viewport.width);
      const whole = await screen();
      assert.equal(piecewise.length, whole.length);
      const differ = piecewise.filter((v, i) => v !== whole[i]).length;
      assert.equal(differ, 0, `${differ} bytes of the screen differ from a whole repaint`);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
}
