// The page's own words and pointer around the picture: a click turns the
// sound on and says so, the hint, the help pages' line and the full-screen
// button sit beside the picture and never on it, and the pointer is hidden over it in play.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { idle, start } from './support.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await env?.close(); });

async function line(lines, text, timeout = 10_000) {
  for (const until = Date.now() + timeout; Date.now() < until;) {
    if (lines.includes('tizzy: ' + text)) return;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error(`no "${text}" from the page; it said: ${lines.join(' | ')}`);
}

const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const box = (page, selector) => page.locator(selector).boundingBox().then((b) => ({ x: b.x, y: b.y, w: b.width, h: b.height }));

// [viewport, address, the words beside the picture]
const kPlaces = [
  [{ width: 800, height: 600 }, '', '#hint'],        // exactly 4:3: no bars at all
  [{ width: 1280, height: 800 }, '', '#hint'],       // bars too narrow for the hint
  [{ width: 1600, height: 800 }, '', '#hint'],       // the hint in a side bar
  [{ width: 800, height: 600 }, '?mode=%3F', '#below'],
  [{ width: 1280, height: 800 }, '?mode=%3F', '#below'],
];

test('a click turns the sound on and says so, and starts nothing', async () => {
  const page = await env.browser.newPage({ viewport: { width: 800, height: 600 } });
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  try {
    await page.goto(env.url);
    await line(lines, 'audio suspended');
    await line(lines, 'first frame');
    await page.mouse.click(400, 300);
    await line(lines, 'audio running');
    await page.waitForFunction(() => document.getElementById('hint').textContent.includes('Sound is on: press any key to start'));
    assert.deepEqual(await page.evaluate(() => Tizzy.keys), []);
    assert.ok(await page.isVisible('#hint'));
  } finally {
    await page.close();
  }
});

for (const [viewport, query, words] of kPlaces) {
  test(`at ${viewport.width}x${viewport.height}${query} ${words} is off the picture; the pointer hides over it in play`, async () => {
    const page = await env.browser.newPage({ viewport });
    try {
      await page.goto(env.url + query);
      await idle(page, 0);
      const place = await page.evaluate(() => Tizzy.place());
      assert.ok(await page.isVisible(words));
      for (const shown of [words, '#full']) {
        assert.ok(!overlap(await box(page, shown), place), `${shown} ${JSON.stringify(await box(page, shown))} on ${JSON.stringify(place)}`);
      }
      if (query) assert.match(await page.textContent('#below'), /\?mode=/);
      const cursor = (selector) => page.evaluate((s) => getComputedStyle(document.querySelector(s)).cursor, selector);
      assert.notEqual(await cursor('#screen'), 'none');
      await page.keyboard.press('Escape');
      await idle(page, 1);
      assert.equal(await cursor('#screen'), 'none');
      assert.equal(await cursor('#full'), 'pointer');
      if (!query) {
        // With the hint gone the picture takes the whole window's place.
        const played = await page.evaluate(() => Tizzy.place());
        assert.ok(played.w >= place.w && played.h >= place.h, JSON.stringify({ place, played }));
        assert.ok(!overlap(await box(page, '#full'), played), `the button on ${JSON.stringify(played)}`);
      }
    } finally {
      await page.close();
    }
  });
}
