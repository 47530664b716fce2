// Every key reaches the program as the same BIOS word in the page as in a
// headless run: named keys, modifier combinations, the keypad and the
// characters a layout puts on a key. Compared on the program's own key
// reads (getch in the traces), each key typed when the program waits.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { headless, idle, open, start } from './support.mjs';

// [what the page gets, the headless script's key]. A string is a
// playwright key press on a US keyboard; an object is a raw key event with
// its own code and key, as another layout or NumLock gives them.
const kKeys = [
  ['x', 'x'], ['a', 'a'], ['Shift+A', 'A'], ['Shift+Digit1', '!'], ['Space', ' '], ['Digit7', '7'],
  ['Enter', '<enter>'], ['Escape', '<esc>'], ['Tab', '<tab>'], ['Shift+Tab', '<s-tab>'], ['Backspace', '<bs>'],
  ['ArrowUp', '<up>'], ['ArrowLeft', '<left>'], ['ArrowRight', '<right>'], ['ArrowDown', '<down>'],
  ['Home', '<home>'], ['End', '<end>'], ['PageUp', '<pgup>'], ['PageDown', '<pgdn>'], ['Insert', '<ins>'],
  ['Delete', '<del>'],
  ['F1', '<f1>'], ['F2', '<f2>'], ['F3', '<f3>'], ['F4', '<f4>'], ['F5', '<f5>'], ['F6', '<f6>'], ['F7', '<f7>'],
  ['F8', '<f8>'], ['F9', '<f9>'], ['F10', '<f10>'], ['F12', '<f12>'],
  ['Shift+F3', '<s-f3>'], ['Control+F5', '<c-f5>'], ['Alt+F1', '<a-f1>'], ['Control+Home', '<c-home>'],
  ['Control+a', '<c-a>'], ['Control+w', '<c-w>'], ['Control+Shift+B', '<c-b>'], ['Alt+q', '<a-q>'],
  ['Alt+Digit3', '<a-3>'], ['Alt+Enter', '<a-enter>'], ['Control+Enter', '<c-enter>'], ['Shift+Home', '<s-home>'],
  // The keypad without NumLock is its cursor keys; with it, its digits.
  ['Numpad8', '<up>'], ['Numpad3', '<pgdn>'],
  [{ code: 'Numpad5', key: '5' }, '5'], [{ code: 'NumpadAdd', key: '+' }, '+'],
  // A German layout: z where a US keyboard has y. The character is the
  // layout's; Alt goes by the position, as on DOS.
  [{ code: 'KeyY', key: 'z' }, 'z'], [{ code: 'KeyY', key: 'z', alt: true }, '<a-y>'],
  [{ code: 'Semicolon', key: 'ö' }, null, 0x94], [{ code: 'Digit2', key: 'é' }, null, 0x82],
  // A Russian layout: a letter the code page has not got gives its key's place.
  [{ code: 'KeyQ', key: 'й' }, 'q'], [{ code: 'KeyW', key: 'ц' }, 'w'],
  // A Greek layout, told by its letters: every letter key gives its place,
  // alpha (which the code page has) and the semicolon on the Q key too.
  [{ code: 'KeyA', key: 'α' }, 'a'], [{ code: 'KeyQ', key: ';' }, 'q'],
  // A dead key and a media key type nothing; the next key comes through.
  [{ code: 'BracketLeft', key: 'Dead' }, null, null], [{ code: 'MediaPlayPause', key: 'MediaPlayPause' }, null, null],
  ['b', 'b'],
];

let env;
before(async () => { env = await start(); });
after(async () => { await env?.close(); });

// The program's key reads: getch results in order.
const reads = (calls) => calls.filter((c) => c.call === 'getch').map((c) => c.ret);

async function raw(cdp, { code, key, alt = false }) {
  const modifiers = alt ? 1 : 0;
  const text = key.length === 1 ? key : '';
  if (alt) await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Alt', code: 'AltLeft', modifiers });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', code, key, text: alt ? '' : text, modifiers });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key, modifiers });
  if (alt) await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Alt', code: 'AltLeft' });
}

test('each key gives the BIOS word the headless script gives', async () => {
  const script = kKeys.map(([, h]) => h ?? '').join('');
  const ref = await headless(script);
  ref.remove();

  const { page, errors } = await open(env, '?epoch=631152000&trace');
  const cdp = await page.context().newCDPSession(page);
  try {
    await idle(page, 0);
    const expected = [];  // what the page's own reads must be, key by key
    let taken = 0;
    const want = reads(ref.trace);
    let at = 0;
    for (const [press, h, byte] of kKeys) {
      // Modifiers alone type nothing: they go first and must add no key.
      for (const m of ['Shift', 'Control', 'Alt']) await page.keyboard.press(m);
      if (typeof press === 'string') await page.keyboard.press(press);
      else await raw(cdp, press);
      if (h === null && byte === null) continue;  // nothing typed: the next key shows it
      taken++;
      await idle(page, taken);
      if (h !== null) {
        // An extended key is read as 0 and then its scan code.
        const n = want[at] === 0 ? 2 : 1;
        expected.push(...want.slice(at, at + n));
        at += n;
      } else expected.push(byte);
    }
    const got = reads((await page.evaluate(() => Tizzy.traceLines)).map((l) => JSON.parse(l)));
    assert.deepEqual(got, expected);
    assert.equal(at, want.length, 'every headless read was matched');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
