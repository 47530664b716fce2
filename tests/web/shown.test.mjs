// What the child sees: the page as the screen shows it (a screenshot, not
// the canvas's bytes), in full screen, against the headless picture for the
// same keys scaled as the window scales it: the 4:3 place, black around it,
// enlarged by whole pixels and shrunk smoothly, at whole and uneven scales.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { headless, idle, open, readPng, scaledForScreen, start } from './support.mjs';

const kEpoch = 631152000;  // the headless default: the same balloons
const kKeys = ['x', 'g', 'a', 's', 'ArrowUp', 'ArrowUp', 'd', 'ArrowDown', 'k'];
const kScript = 'xgas<up><up>d<down>k';
const kScreens = [
  { mode: null, width: 1280, height: 960 },    // 640x480 twice over
  { mode: 'CGA', width: 1600, height: 1200 },  // 320x200 five times across, six down
  { mode: null, width: 1366, height: 768 },    // bars beside, 1280x960 shrunk to 1024x768
  { mode: 'CGA', width: 1000, height: 700 },   // 960x800 shrunk to 933x700
  { mode: 'EGA', width: 1000, height: 700 },   // 640x350: 1280x700 shrunk to 933x700
];

let env;
before(async () => { env = await start(); });
after(async () => { await env?.close(); });

// The layout rule (src/hosts/common/layout.h): the biggest 4:3 rectangle,
// centred, and the whole-pixel enlargement that reaches at least its size.
function planLayout(srcW, srcH, outW, outH) {
  let w = outW, h = Math.floor((outW * 3) / 4);
  if (h > outH) [w, h] = [Math.floor((outH * 4) / 3), outH];
  return [Math.floor((outW - w) / 2), Math.floor((outH - h) / 2), w, h, Math.ceil(w / srcW), Math.ceil(h / srcH)];
}

// One axis as the window's rule samples it: for each of n screen pixels, the
// two source pixels it mixes (the same one where it takes a single pixel).
function taps(n, src, scale) {
  const big = src * scale;
  return Array.from({ length: n }, (_, i) => {
    const u = Math.max(0, ((i + 0.5) * big) / n - 0.5);
    const i0 = Math.min(Math.floor(u), big - 1);
    const a = Math.floor(i0 / scale), b = Math.floor(Math.min(i0 + 1, big - 1) / scale);
    return { a, b: u > i0 ? b : a };
  });
}

// Chromium's smoothing cuts its weights to sixteenths, so where the rule
// mixes two source pixels the screen may be off by a sixteenth of the step
// between them on each axis. Wherever it takes one pixel the screen must be
// that pixel (2 off for rounding, as in the window's own check), and black
// around the picture is black.
function differences(got, want, src, layout) {
  const [x0, y0, w, h, sx, sy] = layout;
  const xs = taps(w, src.width, sx), ys = taps(h, src.height, sy);
  const at = (x, y, k) => src.rgba[(y * src.width + x) * 4 + k];
  let off = 0, first = '';
  for (let y = 0; y < want.height; y++) {
    for (let x = 0; x < want.width; x++) {
      const inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      const tx = inside && xs[x - x0], ty = inside && ys[y - y0];
      for (let k = 0; k < 3; k++) {
        let slack = inside ? 2 : 0;
        if (inside) {
          const across = Math.max(Math.abs(at(tx.b, ty.a, k) - at(tx.a, ty.a, k)), Math.abs(at(tx.b, ty.b, k) - at(tx.a, ty.b, k)));
          const down = Math.max(Math.abs(at(tx.a, ty.b, k) - at(tx.a, ty.a, k)), Math.abs(at(tx.b, ty.b, k) - at(tx.b, ty.a, k)));
          slack += Math.ceil((across + down) / 16);
        }
        const i = (y * want.width + x) * 4 + k;
        if (Math.abs(got.rgba[i] - want.rgba[i]) > slack) {
          if (!off++) first = `(${x}, ${y}) channel ${k}: ${got.rgba[i]}, expected ${want.rgba[i]} within ${slack}`;
          break;
        }
      }
    }
  }
  return off ? `${off} pixels differ, the first at ${first}` : '';
}

describe('the screen shows the headless picture scaled by the rule', { concurrency: kScreens.length }, () => {
  for (const { mode, width, height } of kScreens) {
    test(`${mode || 'VGA'}, ${width}x${height}`, async () => {
      const args = mode ? [mode] : [];
      const ref = await headless(`${kScript}<shot end.png>`, args);
      const { page, errors } = await open(env, `?epoch=${kEpoch}` + (mode ? `&mode=${mode}` : ''), { width, height });
      try {
        await idle(page, 0);
        // As a child plays: full screen, where the page shows nothing but the picture.
        await page.keyboard.press('F11');
        await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: 5000 });
        for (let i = 0; i < kKeys.length; i++) {
          await page.keyboard.press(kKeys[i]);
          await idle(page, i + 1);
        }
        const shot = join(ref.dir, 'screen.png');
        await page.screenshot({ path: shot });
        const got = readPng(shot);
        const src = ref.shot('end.png');
        const want = await scaledForScreen(join(ref.dir, 'end.png'), width, height);
        const layout = planLayout(src.width, src.height, width, height);
        assert.equal(`${got.width}x${got.height}`, `${width}x${height}`);
        assert.equal(differences(got, want, src, layout), '');
        assert.deepEqual(errors, []);
      } finally {
        ref.remove();
        await page.close();
      }
    });
  }
});
