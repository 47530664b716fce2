// The speaker in the page: locked until a key that counts as a gesture, and
// every pitch change heard at the program's own time of it plus one fixed
// delay, with the pitch the PC's timer gives.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { headless, idle, open, start } from './support.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await env?.close(); });

// Waits for a console line of the page without running anything in it:
// evaluating script would itself count as a user gesture.
async function line(lines, text, timeout = 10_000) {
  for (const until = Date.now() + timeout; Date.now() < until;) {
    if (lines.includes('tizzy: ' + text)) return;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error(`no "${text}" from the page; it said: ${lines.join(' | ')}`);
}

test('audio is locked until a letter, not by Shift, Ctrl or Escape, and its note is heard', async () => {
  const { page, lines, errors } = await open(env);
  try {
    await line(lines, 'first frame');
    await line(lines, 'audio suspended');
    await page.keyboard.press('Shift');
    await page.keyboard.press('Control');
    await page.keyboard.press('Escape');
    await line(lines, 'audio suspended (Escape is no gesture)');
    for (const code of ['ShiftLeft', 'ControlLeft']) assert.ok(lines.includes(`tizzy: audio suspended (${code} is no gesture)`));
    assert.ok(!lines.includes('tizzy: audio running'));
    await page.keyboard.press('a');
    await line(lines, 'audio running');
    // The letter's own note, asked for before the stream ran, is still played.
    await page.waitForFunction(() => Tizzy.sounds.some((s) => s.hz > 0), null, { timeout: 5000 });
    const { sounds, scheduled } = await page.evaluate(() => ({ sounds: Tizzy.sounds, scheduled: Tizzy.scheduled }));
    assert.ok(sounds[0].hz > 0 && scheduled.length > 0 && scheduled[0].hz === sounds[0].hz,
      `the first note was sent: ${JSON.stringify({ sounds, scheduled })}`);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// The key that unlocks the sound and plays a note itself: an extended key
// on the intro (its 0 read there, its scan code then read by play) or a
// letter after Escape, which passes the intro and is no gesture. The note
// waits for the stream to start and must still be heard whole. Fresh loads
// each, since how long the stream takes to start varies.
// The last row does not wait for the stream to be open: a key pressed as
// the page starts.
const kFirstKeys = [['ArrowUp'], ['ArrowDown'], ['F1'], ['PageDown'], ['Escape', 'a'], ['ArrowUp', 'early']];
const kLoads = 10;

test('the note of the key that starts the sound is heard whole', async () => {
  const page = await env.browser.newPage({ viewport: { width: 320, height: 240 } });
  const errors = [];
  let lines = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => lines.push(m.text()));
  try {
    for (let keys of kFirstKeys) {
      const early = keys.at(-1) === 'early';
      if (early) keys = keys.slice(0, -1);
      const key = keys.join(' ');
      for (let load = 0; load < kLoads; load++) {
        lines = [];
        await page.goto(env.url + '?epoch=631152000');
        if (!early) await line(lines, 'audio suspended');
        await line(lines, 'first frame');
        for (const k of keys) await page.keyboard.press(k);
        // The note's end applied in the audio thread, or the page's view of why not.
        await page.waitForFunction(() => {
          const on = Tizzy.sounds.findIndex((s) => s.hz > 0);
          const off = Tizzy.sounds.findIndex((s, i) => i > on && s.hz === 0);
          return on >= 0 && off > on && Tizzy.played.length > off;
        }, null, { timeout: 5000, polling: 10 }).catch(() => {});
        const { sounds, scheduled, played } = await page.evaluate(() =>
          ({ sounds: Tizzy.sounds, scheduled: Tizzy.scheduled, played: Tizzy.played }));
        const what = `${key}, load ${load}: ${JSON.stringify({ sounds, scheduled, played })} ${lines.join(' | ')}`;
        const on = sounds.findIndex((s) => s.hz > 0);
        const off = sounds.findIndex((s, i) => i > on && s.hz === 0);
        assert.ok(on >= 0 && off > on && played.length > off, `no whole note: ${what}`);
        const made = sounds[off].at - sounds[on].at;
        assert.equal(scheduled.length, sounds.length, what);
        for (let i = 1; i < scheduled.length; i++) assert.ok(scheduled[i].at >= scheduled[i - 1].at, `stamp ${i} went back: ${what}`);
        for (const [name, got] of [['sent', scheduled], ['played', played]]) {
          const ms = (got[off].at - got[on].at) * 1000;
          assert.ok(Math.abs(ms - made) < 1, `${name} ${ms} ms long, made ${made} ms: ${what}`);
        }
      }
    }
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

const kRate = 48000;
const kLead = 0.05;  // seconds of silence rendered before the first change

// Where each note starts in the samples and the pitch it has: a note is
// sound after at least a millisecond of silence.
function notes(samples) {
  const peak = samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  const loud = 0.05 * peak, quiet = 48;
  const found = [];
  let still = quiet;
  for (let i = 0; i < samples.length; i++) {
    if (Math.abs(samples[i]) < loud) {
      still++;
      continue;
    }
    if (still >= quiet) found.push({ start: i });
    still = 0;
    found[found.length - 1].end = i;
  }
  for (const n of found) {
    // The pitch from the rising zero crossings, away from both edges.
    const from = n.start + 240, to = n.end - 240;
    const ups = [];
    for (let i = from + 1; i < to; i++) if (samples[i - 1] < 0 && samples[i] >= 0) ups.push(i - samples[i] / (samples[i] - samples[i - 1]));
    n.hz = ups.length > 1 ? (ups.length - 1) * kRate / (ups[ups.length - 1] - ups[0]) : 0;
  }
  return found;
}

// The pop's tune in a page of env, the way it was sent and as it renders.
async function popTune(env, t) {
  const probe = await headless('xg' + '<up>'.repeat(200));
  const pop = probe.trace.findIndex((c) => c.call === 'setbkcolor' && c.args[0] === 1);
  let ups = 0, zero = false;
  for (const c of probe.trace.slice(0, pop)) {
    if (c.call !== 'getch') continue;
    if (zero && c.ret === 72) ups++;
    zero = !zero && c.ret === 0;
  }
  // The tune as the headless toy plays it: each change in microseconds.
  const tune = probe.trace.slice(pop).filter((c) => c.call === 'sound' || c.call === 'nosound').slice(1, 29);
  probe.remove();

  const { page, errors } = await open(env, '?epoch=631152000');
  try {
    await idle(page, 0);
    await page.keyboard.press('x');
    await idle(page, 1);
    await page.keyboard.press('g');
    for (let i = 0; i < ups; i++) {
      await idle(page, 2 + i);
      await page.keyboard.press('ArrowUp');
    }
    const from = await page.evaluate(() => Tizzy.sounds.length);
    // The burst's and the rainbow's 14 notes, and the rests between.
    await page.waitForFunction(([n, count]) => {
      const first = Tizzy.sounds.findIndex((s, i) => i >= n - 2 && Math.abs(s.hz - 256) < 1);
      return first >= 0 && Tizzy.sounds.length >= first + count;
    }, [from, tune.length], { timeout: 30_000, polling: 50 });
    const { sounds, scheduled, delay } = await page.evaluate(() => ({
      sounds: Tizzy.sounds, scheduled: Tizzy.scheduled, delay: Tizzy.speakerDelayMs,
    }));
    assert.equal(scheduled.length, sounds.length, 'every change after the unlock was scheduled');
    const first = sounds.findIndex((s, i) => i >= from - 2 && Math.abs(s.hz - 256) < 1);
    const played = sounds.slice(first, first + tune.length);
    const sent = scheduled.slice(first, first + tune.length);

    // The tune's changes are the headless toy's, in order, at the pitch the
    // timer gives for each note asked for. (Their ticks are not compared: a
    // page on a busy machine can be stalled past a tick, which a PC never is.)
    assert.deepEqual(played.map((s) => s.hz > 0), tune.map((c) => c.call === 'sound'));
    for (let i = 0; i < tune.length; i++)
      if (tune[i].call === 'sound') assert.ok(Math.abs(played[i].hz - tune[i].args[0]) < 1, `change ${i}: ${played[i].hz} Hz`);
    // Each is sent for the same fixed delay after its time, never earlier;
    // later only where the page was kept from sending it in time, which it
    // marks (a stalled machine), and then the tune keeps its spacing after.
    const stalled = sent.some((c, i) => i > 0 && c.pushed);
    if (stalled) t.diagnostic('the page was stalled past the speaker delay: the render is checked against what was sent');
    for (let i = 0; i < sent.length; i++) {
      const lag = (sent[i].at - sent[0].at) * 1000 - (played[i].at - played[0].at);
      assert.ok(stalled ? lag > -1 : Math.abs(lag) < 1, `change ${i} scheduled ${lag} ms off`);
    }
    const heardAt = (i) => stalled ? (sent[i].at - sent[0].at) * 1000 : played[i].at - played[0].at;

    // Rendered through the worklet and the synthesiser, offline.
    const t0 = sent[0].at;
    const changes = sent.map((c) => ({ hz: c.hz, at: c.at - t0 + kLead }));
    const seconds = changes[changes.length - 1].at + 0.2;
    const b64 = await page.evaluate(([c, s]) => Tizzy.renderOffline(c, s), [changes, seconds]);
    const bytes = Buffer.from(b64, 'base64');
    const samples = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
    const heard = notes(samples);
    const starts = played.map((s, i) => ({ hz: s.hz, ms: heardAt(i) })).filter((s) => s.hz > 0);
    assert.equal(heard.length, starts.length, 'one sounding stretch per note');
    for (let i = 0; i < starts.length; i++) {
      const want = starts[i].ms / 1000 + kLead;
      assert.ok(Math.abs(heard[i].start / kRate - want) < 0.001, `note ${i} heard at ${heard[i].start / kRate} s, want ${want} s`);
      assert.ok(Math.abs(heard[i].hz - starts[i].hz) < starts[i].hz * 0.005, `note ${i} at ${heard[i].hz} Hz, want ${starts[i].hz} Hz`);
    }
    assert.ok(delay > 0);
    // And live, each change was applied where it was sent for, or later
    // where the sound itself was held up (which it marks: a stalled machine).
    const applied = await page.evaluate(() => Tizzy.played);
    for (const c of sent) {
      const p = applied.find((q) => q.hz === c.hz && q.at > c.at - 0.001);
      assert.ok(p && (Math.abs(p.at - c.at) < 0.001 || p.late), `${JSON.stringify(c)} applied as ${JSON.stringify(p)}`);
      if (p.late) t.diagnostic(`the sound was held up: ${JSON.stringify(c)} applied at ${p.at}`);
    }
    assert.deepEqual(errors, []);
    return page;
  } catch (err) {
    await page.close();
    throw err;
  }
}

test('the pop tune is heard at the program\'s times and pitches', async (t) => {
  const page = await popTune(env, t);
  assert.equal(await page.evaluate(() => Tizzy.audioPath), 'worklet');
  await page.close();
});

// Served over plain http by name there is no AudioWorklet, no Keyboard
// Lock and no service worker: the same synthesiser plays through plain
// Web Audio, and the page says once, in a parent's words, what it lacks.
test('without a secure context the tune plays all the same, and the page says what it cannot do', async (t) => {
  const insecure = await start({ hostName: 'tizzymop.test' });
  try {
    const page = await popTune(insecure, t);
    try {
      assert.deepEqual(await page.evaluate(() => [isSecureContext, Tizzy.audioPath]), [false, 'blocks']);
      const lines = [];
      page.on('console', (m) => lines.push(m.text()));
      await page.reload();
      await page.waitForFunction(() => Tizzy.firstFrameMs !== null);
      assert.match(await page.textContent('#notice'),
        /not https.*cannot keep Ctrl\+W.*cannot be installed.*does not work without the network/s);
      assert.ok(await page.isVisible('#notice'));
      const note = await page.locator('#notice').boundingBox();
      const place = await page.evaluate(() => Tizzy.place());
      assert.ok(note.y + note.height <= place.y || note.x + note.width <= place.x, 'the message is off the picture');
      await page.keyboard.press('x');
      assert.equal(await page.isVisible('#notice'), false, 'said once, then out of the way');
      assert.deepEqual(lines.filter((l) => l.includes('not https')).length, 1);
    } finally {
      await page.close();
    }
  } finally {
    await insecure.close();
  }
});
