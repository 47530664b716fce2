// The page's side of the web host: the canvas, the keyboard, the speaker
// and the end screen. tizzymop.js (the program) calls into window.Tizzy.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const screenCanvas = $('screen');
  // Desynchronized: a drawing goes to the compositor by itself, not with the
  // page's next frame (whose commit would copy the whole canvas), so a key's
  // balloon is seen sooner.
  const screenCtx = screenCanvas.getContext('2d', { alpha: false, desynchronized: true });

  // What the page decides as the window does (the cursor's blink, how long
  // after the program's time of a pitch change it is heard, how long the
  // sound stream rests before it is let go, the volume) is the wasm's to
  // say: Tizzy.start hands it over before the program starts.
  let rules = null;  // { blinkMs, speakerDelayMs, audioRestMs, volume (null: muted), maxVolume }

  // What the page did, for a test that asks by setting tizzyRecord before
  // the page loads. Kept always, a day of autorepeat would be 190 MB of it.
  const record = window.tizzyRecord === true;
  const Tizzy = {
    ...(record && {
      keys: [],       // BIOS words handed to the program, in order
      sounds: [],     // { hz, at } as the program asked, at in page milliseconds
      scheduled: [],  // { hz, at } sent to the audio thread, at in context seconds
      played: [],     // { hz, at } as the audio thread applied them, at in context seconds
    }),
    traceLines: [],
    waitingForKey: false,
    ended: null,      // { status, why } once the program has ended
    firstFrameMs: null,
    frames: 0,
    audioState: 'none',
    keyboardLocked: false,  // the Keyboard Lock granted, in full screen
  };
  window.Tizzy = Tizzy;

  function log(what) {
    console.log('tizzy: ' + what);
  }

  // ---- options -------------------------------------------------------------

  Tizzy.option = (name) => (params.has(name) ? params.get(name) : null);

  Tizzy.start = (given) => {
    const first = !rules;
    rules = given;
    Tizzy.speakerDelayMs = rules.speakerDelayMs;
    Tizzy.blinkMs = rules.blinkMs;
    if (first && rules.volume !== null) audioReady = openAudio(rules.volume);
  };

  // ---- the picture ---------------------------------------------------------

  // Two steps, as on the desktop: blow the picture up by whole pixels to at
  // least its 4:3 place on the screen, then shrink that smoothly by less
  // than 2:1, so edges stay crisp at any window size.
  const source = document.createElement('canvas');
  const sourceCtx = source.getContext('2d');
  let picture = null;  // { width, height, plain, cursor: ImageData | null }
  let big = [];        // enlarged copies: [plain] or [plain, cursor]
  let layout = null;
  let blinkTimer = 0;

  // The window's layout rule, from the wasm.
  function planLayout(srcW, srcH, outW, outH) {
    const at = Module._web_plan_layout(srcW, srcH, outW, outH) >> 2;
    const [x, y, w, h, sx, sy] = Module.HEAP32.subarray(at, at + 6);
    return { x, y, w, h, sx, sy };
  }


  // The enlarged copies stay: a new picture is drawn into them, not into new canvases.
  const bigCanvases = [document.createElement('canvas'), document.createElement('canvas')];

  function enlarge(image, which) {
    if (source.width !== image.width || source.height !== image.height) {
      source.width = image.width;
      source.height = image.height;
    }
    sourceCtx.putImageData(image, 0, 0);
    const c = bigCanvases[which];
    const w = image.width * layout.sx, h = image.height * layout.sy;
    if (c.width !== w || c.height !== h) {
      c.width = w;
      c.height = h;
    }
    const ctx = c.getContext('2d', { alpha: false });
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(source, 0, 0, w, h);
    return c;
  }

  function paint() {
    if (!picture) return;
    const frame = big[0];
    screenCtx.fillStyle = '#000';
    screenCtx.fillRect(0, 0, screenCanvas.width, screenCanvas.height);
    // Less than 2:1 down: each screen pixel from at most two big ones.
    screenCtx.imageSmoothingEnabled = true;
    screenCtx.imageSmoothingQuality = 'low';
    screenCtx.drawImage(frame, layout.x, layout.y, layout.w, layout.h);
  }

  function relayout() {
    const ratio = window.devicePixelRatio || 1;
    screenCanvas.width = Math.max(1, Math.round(window.innerWidth * ratio));
    screenCanvas.height = Math.max(1, Math.round(window.innerHeight * ratio));
    if (!picture) return;
    layout = plan(picture.width, picture.height);
    enlargeAll();
    paint();
    placeCursor();
    blink();
  }
  window.addEventListener('resize', relayout);

  function enlargeAll() {
    big = [enlarge(picture.plain, 0)];
    if (picture.cursor) big.push(enlarge(picture.cursor, 1));
  }

  // The picture's place by the window's rule, in what the page's words
  // leave free: the hint in the black bars beside it where there is room,
  // else in a band above it; the help pages' line, and the full-screen
  // button where no bar beside the picture holds it, in a band below.
  function plan(width, height) {
    const ratio = window.devicePixelRatio || 1;
    const outW = screenCanvas.width, outH = screenCanvas.height;
    const full = planLayout(width, height, outW, outH);
    const hint = $('hint'), below = $('below');
    const side = full.x / ratio >= 150;
    hint.classList.toggle('side', side);
    hint.style.width = side ? Math.floor(full.x / ratio - 16) + 'px' : '';
    const top = !hint.hidden && !side ? Math.ceil(hint.getBoundingClientRect().height * ratio) : 0;
    const button = $('full').hidden ? null : $('full').getBoundingClientRect();
    const buttonBeside = button && full.x >= Math.ceil((window.innerWidth - button.left) * ratio);
    const buttonBand = button && !buttonBeside ? Math.ceil((window.innerHeight - button.top) * ratio) : 0;
    const belowBand = below.hidden ? 0 : Math.ceil(below.getBoundingClientRect().height * ratio);
    const bottom = Math.max(belowBand, buttonBand);
    if (full.y >= top && outH - full.y - full.h >= bottom) return full;
    const l = planLayout(width, height, outW, Math.max(1, outH - top - bottom));
    l.y += top;
    return l;
  }

  // The cursor is a small canvas of its own over its cell, so that a blink
  // is not a repaint of the whole screen, which four times a second would
  // be most of an idle page's work. It takes a little around the cell too,
  // for the smoothing's reach. Each blink draws the phase's copy into it,
  // desynchronized: that frame goes to the compositor without one of the
  // page's own (style, paint, commit), which showing and hiding would take,
  // and costs Chromium less than half as much.
  const cursorCanvas = $('cursor');
  const cursorCtx = cursorCanvas.getContext('2d', { alpha: false, desynchronized: true });
  let cursorPhases = [];  // [lit, plain], each the size of cursorCanvas

  function placeCursor() {
    const r = picture && picture.cursorRect;
    cursorCanvas.hidden = !r;
    if (!r) return;
    const kx = layout.w / picture.width, ky = layout.h / picture.height;
    const dx0 = Math.max(layout.x, Math.floor(layout.x + (r.x - 2) * kx));
    const dy0 = Math.max(layout.y, Math.floor(layout.y + (r.y - 2) * ky));
    const dx1 = Math.min(layout.x + layout.w, Math.ceil(layout.x + (r.x + r.w + 2) * kx));
    const dy1 = Math.min(layout.y + layout.h, Math.ceil(layout.y + (r.y + r.h + 2) * ky));
    const frame = big[1];
    const fx = frame.width / layout.w, fy = frame.height / layout.h;
    cursorCanvas.width = dx1 - dx0;
    cursorCanvas.height = dy1 - dy0;
    const ratio = window.devicePixelRatio || 1;
    Object.assign(cursorCanvas.style, {
      left: dx0 / ratio + 'px', top: dy0 / ratio + 'px',
      width: (dx1 - dx0) / ratio + 'px', height: (dy1 - dy0) / ratio + 'px',
    });
    const [lit, plain] = cursorPhases.length ? cursorPhases : [document.createElement('canvas'),
      document.createElement('canvas')];
    for (const c of [lit, plain]) {
      c.width = dx1 - dx0;
      c.height = dy1 - dy0;
    }
    const ctx = lit.getContext('2d', { alpha: false });
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'low';
    ctx.drawImage(frame, (dx0 - layout.x) * fx, (dy0 - layout.y) * fy, (dx1 - dx0) * fx, (dy1 - dy0) * fy,
      0, 0, dx1 - dx0, dy1 - dy0);
    // The unlit phase is the screen's own pixels there.
    plain.getContext('2d', { alpha: false }).drawImage(screenCanvas, dx0, dy0, dx1 - dx0, dy1 - dy0,
      0, 0, dx1 - dx0, dy1 - dy0);
    cursorPhases = [lit, plain];
  }

  function blink() {
    clearTimeout(blinkTimer);
    const on = !!picture && !!picture.cursorRect && !Tizzy.ended;
    if (!on) {
      cursorCanvas.style.visibility = 'hidden';
      return;
    }
    const t = performance.now();
    const phase = Math.floor(t / rules.blinkMs);
    cursorCanvas.style.visibility = 'visible';
    cursorCtx.drawImage(cursorPhases[phase % 2], 0, 0);
    blinkTimer = setTimeout(blink, (phase + 1) * rules.blinkMs - t);
  }

  // Only what changed, in the copies and on the screen: in play a key's
  // picture is a balloon, and redrawing the whole screen for it would be
  // most of its way to the eye. The screen is drawn from the whole copy,
  // clipped, so that every pixel comes out as a whole repaint gives it.
  function paintChange(plain, r) {
    const data = picture.plain.data, width = picture.width;
    for (let y = r.y; y < r.y + r.h; y++) {
      const at = (y * width + r.x) * 4;
      data.set(plain.subarray(at, at + r.w * 4), at);
    }
    sourceCtx.putImageData(picture.plain, 0, 0, r.x, r.y, r.w, r.h);
    const sx = layout.sx, sy = layout.sy;
    const bigCtx = bigCanvases[0].getContext('2d', { alpha: false });
    bigCtx.imageSmoothingEnabled = false;
    bigCtx.drawImage(source, r.x, r.y, r.w, r.h, r.x * sx, r.y * sy, r.w * sx, r.h * sy);
    // The smoothing reaches a source pixel beyond the change.
    const kx = layout.w / width, ky = layout.h / picture.height;
    const x0 = Math.max(layout.x, Math.floor(layout.x + (r.x - 1) * kx));
    const y0 = Math.max(layout.y, Math.floor(layout.y + (r.y - 1) * ky));
    const x1 = Math.min(layout.x + layout.w, Math.ceil(layout.x + (r.x + r.w + 1) * kx));
    const y1 = Math.min(layout.y + layout.h, Math.ceil(layout.y + (r.y + r.h + 1) * ky));
    screenCtx.save();
    screenCtx.beginPath();
    screenCtx.rect(x0, y0, x1 - x0, y1 - y0);
    screenCtx.clip();
    screenCtx.imageSmoothingEnabled = true;
    screenCtx.imageSmoothingQuality = 'low';
    screenCtx.drawImage(big[0], layout.x, layout.y, layout.w, layout.h);
    screenCtx.restore();
  }

  // cursorRect: where the two blink phases differ, { x, y, w, h }, or null.
  // changed: the only part that differs from the last picture, or null.
  Tizzy.show = (plain, cursor, width, height, cursorRect, changed) => {
    const copy = (bytes) => new ImageData(new Uint8ClampedArray(bytes), width, height);
    const sameSize = picture && picture.width === width && picture.height === height;
    if (changed && sameSize && layout && !cursor && !picture.cursor) {
      paintChange(plain, changed);
    } else {
      picture = { width, height, plain: copy(plain), cursor: cursor ? copy(cursor) : null };
      picture.cursorRect = picture.cursor ? cursorRect : null;
      if (!sameSize || !layout) {
        layout = plan(width, height);
      }
      enlargeAll();
      paint();
      placeCursor();
    }
    Tizzy.frames++;
    Tizzy.lastFrameMs = performance.now();
    if (Tizzy.firstFrameMs === null) {
      Tizzy.firstFrameMs = Tizzy.lastFrameMs;
      log('first frame');
    }
    blink();
  };

  // Where the picture is on the page, in CSS pixels, for tests.
  Tizzy.place = () => {
    if (!layout) return null;
    const r = window.devicePixelRatio || 1;
    return { x: layout.x / r, y: layout.y / r, w: layout.w / r, h: layout.h / r };
  };

  // What the program shows now, at the mode's own size, without the cursor:
  // RGBA bytes in base64, for tests.
  Tizzy.picture = () => {
    if (!picture) return null;
    const bytes = picture.plain.data;
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return { width: picture.width, height: picture.height, rgba: btoa(s) };
  };

  // ---- the keyboard --------------------------------------------------------

  const kModifierCodes = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
    'MetaLeft', 'MetaRight', 'OSLeft', 'OSRight', 'CapsLock', 'NumLock', 'ScrollLock', 'ContextMenu', 'Fn']);
  const queue = [];
  let wake = null;

  Tizzy.takeKey = () => queue.shift() || null;
  Tizzy.keystroke = (word) => Tizzy.keys?.push(word);
  Tizzy.trace = (json) => Tizzy.traceLines.push(json);

  Tizzy.wait = (deadlineMs) => new Promise((resolve) => {
    if (queue.length) return resolve();
    let timer = 0;
    wake = () => {
      clearTimeout(timer);
      wake = null;
      Tizzy.waitingForKey = false;
      resolve();
    };
    if (deadlineMs < 0) Tizzy.waitingForKey = true;
    else timer = setTimeout(wake, Math.max(0, deadlineMs - performance.now()));
  });

  // What the layout's keys A to Z type, where the browser tells it: read at
  // the start and again at each key (a switch of layout comes with keys),
  // handed to the program with the next key when it changed.
  const kLetterCodes = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ'].map((c) => `Key${c}`);
  let layoutLetters = '';
  let layoutNews = '';
  function readLayout() {
    navigator.keyboard?.getLayoutMap?.().then((map) => {
      const letters = kLetterCodes.map((c) => [...(map.get(c) || ' ')][0]).join('');
      if (letters.trim() && letters !== layoutLetters) layoutLetters = layoutNews = letters;
    }, () => {});
  }
  readLayout();

  function onKeyDown(e) {
    // Every key is the toy's: no scrolling, no back, no find, no reload.
    e.preventDefault();
    e.stopImmediatePropagation();
    unlockAudio(e.code);
    // Asked once the key's picture is drawn: the answer is for the next key anyway.
    setTimeout(readLayout);
    if (kModifierCodes.has(e.code)) return;
    if (Tizzy.ended) {
      restart();
      return;
    }
    if (e.code === 'F11' && !document.fullscreenElement) {
      enterFullScreen();
      return;
    }
    document.body.classList.add('playing');
    $('notice').hidden = true;
    if (!$('hint').hidden) {
      // The picture takes the hint's band back.
      $('hint').hidden = true;
      relayout();
    }
    Tizzy.lastKeyMs = e.timeStamp;
    const has = (m) => !!(e.getModifierState && e.getModifierState(m));
    queue.push({ code: e.code, key: e.key, shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey,
      altGraph: has('AltGraph'), capsLock: has('CapsLock'), letters: layoutNews });
    layoutNews = '';
    if (wake) wake();
  }
  for (const type of ['keydown', 'keyup', 'keypress']) {
    window.addEventListener(type, type === 'keydown' ? onKeyDown : (e) => {
      e.preventDefault();
      e.stopImmediatePropagation();
    }, { capture: true });
  }
  // A page that has lost the keyboard cannot give it back by itself.
  window.addEventListener('contextmenu', (e) => e.preventDefault(), { capture: true });

  // ---- full screen ---------------------------------------------------------

  async function enterFullScreen() {
    try {
      await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
      // Where the browser has it, Escape, Alt+Tab-like and Ctrl+W reach the toy.
      if (navigator.keyboard && navigator.keyboard.lock) {
        await navigator.keyboard.lock();
        Tizzy.keyboardLocked = true;
      }
    } catch (err) {
      log('full screen refused: ' + err.message);
    }
  }
  $('full').addEventListener('click', (e) => {
    e.stopPropagation();
    enterFullScreen();
  });
  document.addEventListener('fullscreenchange', () => {
    $('full').hidden = !!document.fullscreenElement;
    relayout();  // the button's band comes and goes with it
    // The browser lets the lock go with full screen.
    if (!document.fullscreenElement) Tizzy.keyboardLocked = false;
  });

  // ---- the speaker ---------------------------------------------------------

  // An audio stream that runs wakes the page hundreds of times a second:
  // after rules.audioRestMs at rest it is let go, and taken again for the next note.
  let audio = null;  // { ctx, speaker }
  let allowed = false;  // a gesture has let the page make sound
  let waiting = [];  // changes made while the stream was starting
  let restTimer = 0;
  let offsetMs = null;  // page time minus the context's render time, followed slowly
  let shiftMs = 0;  // how far starting the stream has pushed the notes back
  let last = { hz: 0, at: -Infinity };
  let lastAt = 0;  // the context time of the change sent last
  let starting = false;  // what waits was made while the stream was starting
  let startPush = false;  // shiftMs is the stream start's
  let opening = false;  // the stream is being opened (and may be taken before it is)
  let slipped = false;  // the sound card has lost time since the mapping was made
  let stampSince = null, stampTimer = 0;  // since when a new mapping waits for a stamp
  let guessed = false;  // the mapping is not the stamp's

  function reportAudio() {
    const state = audio.ctx.state;
    if (state === 'running') {
      allowed = true;
      flush();
    }
    Tizzy.audioState = state;
    log('audio ' + state);
  }

  // The synthesiser in the audio thread, where the browser has AudioWorklet.
  async function workletSpeaker(ctx, module, volume, changes = []) {
    await ctx.audioWorklet.addModule('speaker-worklet.js');
    const node = new AudioWorkletNode(ctx, 'tizzy-speaker', {
      // Given at construction: a message could arrive after rendering began.
      numberOfInputs: 0, outputChannelCount: [1], processorOptions: { module, volume, changes, record },
    });
    node.connect(ctx.destination);
    if (record) node.port.onmessage = (e) => Tizzy.played.push(e.data);
    return { post: (list) => node.port.postMessage(list), renderedTo: () => 0, delayMs: 0 };
  }

  // Where there is no AudioWorklet (a page not on https, an older browser):
  // the same synthesiser on the page's thread, its blocks rendered a little
  // ahead and each scheduled at its own sample on the context's clock. A
  // change is applied at its sample as in the worklet; the page never stamps
  // one before what has already been rendered (renderedTo).
  async function blockSpeaker(ctx, module, volume, changes = []) {
    const imports = { wasi_snapshot_preview1: { proc_exit: () => { throw new Error('speaker synthesiser stopped'); } } };
    const wasm = (await WebAssembly.instantiate(module, imports)).exports;
    wasm._initialize();
    const rate = ctx.sampleRate;
    wasm.speaker_open(rate, volume);
    const live = !('startRendering' in ctx);
    const kBlock = 256;  // frames: about 5 ms
    // Blocks are made this far ahead of the clock, which is what a late
    // timer may take before the sound breaks; the changes come as much later.
    const kLeadMs = 40;
    const lead = Math.round(kLeadMs / 1000 * rate);
    const pending = changes.map((c) => ({ frame: Math.round(c.at * rate), hz: c.hz }));
    let next = 0;  // the first frame not yet rendered
    let timer = 0;

    function block(from) {
      const buffer = ctx.createBuffer(1, kBlock, rate);
      const out = buffer.getChannelData(0);
      for (let q = 0; q < kBlock; q += 128) {
        const start = from + q;
        let done = 0;
        while (pending.length && pending[0].frame < start + 128) {
          const c = pending.shift();
          const at = Math.max(done, c.frame - start);
          if (at > done) wasm.speaker_render(done, at - done);
          done = at;
          wasm.speaker_set(c.hz);
          if (live) Tizzy.played?.push({ hz: c.hz, at: (start + at) / rate, late: c.frame < start + at });
        }
        if (done < 128) wasm.speaker_render(done, 128 - done);
        out.set(new Float32Array(wasm.memory.buffer, wasm.speaker_block(), 128), q);
      }
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      source.start(from / rate);
    }
    function pump(until) {
      for (; next < until; next += kBlock) block(next);
    }
    // Live: a timer keeps the blocks ahead while the stream runs, and stops with it.
    function tick() {
      timer = 0;
      if (ctx.state !== 'running') return;
      const now = Math.ceil(ctx.currentTime * rate);
      if (next < now + 128) next = now + 128;  // fell behind (a stalled page): start again past the clock
      pump(now + lead);
      timer = setTimeout(tick, 5);
    }
    if (live) ctx.addEventListener('statechange', () => { if (!timer) tick(); });
    return {
      post(list) {
        for (const c of list) pending.push({ frame: Math.round(c.at * rate), hz: c.hz });
        if (!timer) tick();
      },
      renderedTo: () => next / rate,
      delayMs: kLeadMs,
      renderAll: (frames) => pump(frames),
    };
  }

  async function openAudio(volume) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    opening = true;
    try {
      const ctx = new Context({ latencyHint: 'interactive' });
      Tizzy.audioContexts = (Tizzy.audioContexts || 0) + 1;
      const module = await compile('speaker.wasm');
      const speaker = await (ctx.audioWorklet ? workletSpeaker : blockSpeaker)(ctx, module, volume);
      Tizzy.audioPath = ctx.audioWorklet ? 'worklet' : 'blocks';
      audio = { ctx, speaker };
      ctx.onstatechange = reportAudio;
      if (allowed) ctx.resume();
      reportAudio();
    } catch (err) {
      opening = false;
      waiting = [];
      log('no sound: ' + err.message);
    }
  }
  let audioReady = Promise.resolve();  // the sound opens when the wasm says how loud

  // A closed context never plays again (the browser or another script
  // closed it): the next note opens a new one, on a clock of its own.
  function reopenIfClosed() {
    if (!audio || audio.ctx.state !== 'closed') return;
    log('audio closed: opening it again');
    audio = null;
    offsetMs = null;
    guessed = false;
    stampSince = null;
    lastAt = 0;
    shiftMs = 0;
    startPush = false;
    audioReady = openAudio(rules.volume);
  }

  // A key press or a click is the gesture that lets a page make sound;
  // Shift, Ctrl or Escape alone are not, and asking then is refused.
  function unlockAudio(code) {
    if (allowed || (!audio && !opening)) return;
    const gesture = navigator.userActivation ? navigator.userActivation.isActive : true;
    if (!gesture) {
      log('audio ' + (audio ? audio.ctx.state : 'opening') + ' (' + code + ' is no gesture)');
      return;
    }
    // The key's own note follows at once: it waits for the stream, which
    // may not even be open yet for a key pressed as the page starts.
    allowed = true;
    reopenIfClosed();
    if (audio) audio.ctx.resume();
  }
  window.addEventListener('pointerdown', () => {
    audioReady.then(() => {
      unlockAudio('click');
      if (allowed) $('hint-start').textContent = 'Sound is on: press any key to start.';
    });
    if (Tizzy.ended) restart();
  }, { capture: true });

  // Beyond this, the two clocks have not drifted apart: the sound card lost time.
  const kJumpMs = 20;

  // Page time minus the context time the audio thread renders now, from
  // what is heard now and the device's latency, both of one moment; null
  // while the stream has heard nothing since it ran. Before that the
  // browser gives an old stamp (at page time 0 for a new stream) and no
  // output latency: a mapping taken then put every note seconds late, or
  // left the speaker delay no room for a late task, so notes were pushed.
  function stampOffsetMs() {
    const ctx = audio.ctx, ts = ctx.getOutputTimestamp();
    if (!(ts.contextTime > 0 && Math.abs(performance.now() - ts.performanceTime) < 500)) return null;
    return ts.performanceTime - ts.contextTime * 1000 - ((ctx.baseLatency || 0) + (ctx.outputLatency || 0)) * 1000;
  }

  function heardOffsetMs() {
    // Never a stamp: the clock the page sees, coarser, until there is one.
    const stamp = stampOffsetMs();
    const off = stamp ?? performance.now() - audio.ctx.currentTime * 1000;
    // The sound card's crystal is not the page's clock: follow it gently.
    if (offsetMs === null || guessed || Math.abs(off - offsetMs) > kJumpMs) offsetMs = off;
    else offsetMs += (off - offsetMs) * 0.02;
    guessed = stamp === null;
    return offsetMs;
  }

  // One mapping of the page's clock to the context's for a whole run of
  // changes, and a new estimate only where a note starts after a rest of
  // a second or more: a correction (large while the stream starts, a drift
  // of the sound card's clock later) never stretches or cuts a note, nor
  // moves the notes of a tune against each other.
  function flush() {
    if (!waiting.length) return;
    const fresh = offsetMs === null || (waiting[0].hz !== 0 && last.hz === 0 && waiting[0].at - last.at >= 1000);
    // A stream that has just run stamps what it hears a moment later: the
    // changes wait for that (they are late as a whole anyway), a little.
    if (fresh && stampOffsetMs() === null && performance.now() - (stampSince ??= performance.now()) < 250) {
      stampTimer ||= setTimeout(() => {
        stampTimer = 0;
        if (audio) flush();
      }, 5);
      return;
    }
    stampSince = null;
    const changes = waiting;
    waiting = [];
    if (fresh) heardOffsetMs();
    // A starved audio thread makes the context's clock lose time against
    // the page's. The tune keeps its mapping, so its notes keep their
    // spacing and are heard that much late: a stall, said as a push is.
    const now = stampOffsetMs();
    slipped = now !== null && now - offsetMs > kJumpMs;
    // A run that waited for the stream to start is late as a whole. It is
    // put where the audio thread has not yet been, with the room any note
    // has (the speaker delay) and two device buffers (the thread fills both
    // as the stream starts, ahead of the clock the page sees), so that the
    // changes that follow it live keep their spacing too.
    const quantum = 128 / audio.ctx.sampleRate;
    const room = starting ? rules.speakerDelayMs / 1000 + 2 * (audio.ctx.baseLatency || 0) + quantum : quantum;
    // In one message, so that no render starts between a note's two ends.
    audio.speaker.post(changes.map((c, i) => send(c.hz, c.at, i === 0 ? room : quantum)));
    // That push is the start's, not a tune's: the next note after a rest
    // drops it (never before what was sent), so no later tune carries it.
    if (starting) startPush = true;
    starting = false;
  }

  function send(hz, atMs, room) {
    // A change that cannot be heard at its time (the stream was starting,
    // the page was stalled, the clocks' mapping moved) is played as soon as
    // it can be, after the one before it, and every later change is pushed
    // by as much, so the tune keeps its spacing until a rest longer than
    // the push lets the notes catch up.
    if (hz !== 0 && last.hz === 0 && (startPush || atMs - last.at > shiftMs)) {
      shiftMs = 0;
      startPush = false;
    }
    last = { hz, at: atMs };
    // Context seconds at the audio thread's render position.
    let at = (atMs + rules.speakerDelayMs + audio.speaker.delayMs + shiftMs - offsetMs) / 1000;
    const earliest = Math.max(audio.ctx.currentTime + room, audio.speaker.renderedTo(), lastAt);
    const pushed = at < earliest || slipped;
    if (at < earliest) {
      shiftMs += (earliest - at) * 1000;
      at = earliest;
    }
    lastAt = at;
    const change = { hz, at, pushed };
    Tizzy.scheduled?.push(change);
    return change;
  }

  // Each change is heard a fixed delay after the program's own time of it,
  // so a slow frame or a late timer moves no note.
  Tizzy.speaker = (hz, atMs) => {
    Tizzy.sounds?.push({ hz, at: atMs });
    if (!allowed || (!audio && !opening)) return;
    clearTimeout(restTimer);
    reopenIfClosed();
    waiting.push({ hz, at: atMs });
    if (!audio) {
      starting = true;
      return;
    }
    // The state says running before its event comes: what waited goes first.
    if (audio.ctx.state === 'running') flush();
    else {
      starting = true;
      audio.ctx.resume();
    }
    if (hz === 0) restTimer = setTimeout(() => audio && audio.ctx.state !== 'closed' && audio.ctx.suspend(), rules.audioRestMs);
  };

  // The same changes through the same path as live (the worklet, or the
  // blocks where there is none), rendered without a sound card, for tests
  // and figures: changes [{ hz, at }] with at in seconds; the samples come
  // back as base64 of 32-bit floats.
  Tizzy.renderOffline = async (changes, seconds, sampleRate = 48000) => {
    const frames = Math.ceil(seconds * sampleRate);
    const ctx = new OfflineAudioContext(1, frames, sampleRate);
    const module = await compile('speaker.wasm');
    const speaker = await (ctx.audioWorklet ? workletSpeaker : blockSpeaker)(ctx, module, rules.maxVolume, changes);
    if (speaker.renderAll) speaker.renderAll(frames);
    const samples = (await ctx.startRendering()).getChannelData(0);
    const bytes = new Uint8Array(samples.buffer);
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };

  // ---- the end, and starting again ----------------------------------------

  // The program is compiled once; each run is a fresh instance of it in the
  // same page, so that starting again keeps full screen, the Keyboard Lock
  // and the sound stream, which a reload would drop.
  let program = null;
  let Module = null;  // the running instance: its exports and heap
  Tizzy.runs = 0;
  const instances = [];  // weak, so a test can see that old runs are freed

  function compile(url) {
    // A host that serves .wasm with another type still gets the page running.
    return WebAssembly.compileStreaming(fetch(url)).catch(() =>
      fetch(url).then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)));
  }

  function run() {
    program ||= compile('tizzymop.wasm');
    Tizzy.runs++;
    // The factory fills in this object: the exports and the heap views.
    Module = {
      print: () => {},
      printErr: (text) => console.warn(text),
      onAbort: (what) => Tizzy.end(-1, 'Tizzymop stopped on an internal error (' + what + ').', true),
      instantiateWasm: (imports, done) => {
        program.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => {
          instances.push(new WeakRef(instance));
          done(instance);
        }, (err) => Tizzy.end(-1, 'Tizzymop could not start: ' + err.message + '.', true));
        return {};
      },
    };
    window.createTizzyProgram(Module);
  }
  Tizzy.liveInstances = () => instances.filter((r) => r.deref()).length;

  function restart() {
    if (!Tizzy.ended || !Tizzy.ended.again) return;
    Tizzy.ended = null;
    $('ended').hidden = true;
    queue.length = 0;
    wake = null;
    Tizzy.waitingForKey = false;
    log('start again');
    $('below').hidden = !helpPages;
    run();
  }

  Tizzy.ended = null;
  // again: whether a key may start it again; not where the same error would only come back.
  Tizzy.end = (status, why, again) => {
    Tizzy.ended = { status, why, again };
    blink();
    $('ended-what').textContent = again ? 'Tizzymop has ended \u2014 press a key to start again'
      : 'Tizzymop cannot start like this';
    $('ended-why').textContent = why;
    $('ended-fix').hidden = again || location.protocol === 'file:';
    $('ended').hidden = false;
    $('hint').hidden = true;
    $('below').hidden = true;
    document.body.classList.remove('playing');
    log('ended ' + status);
  };

  if (location.protocol === 'file:') {
    Tizzy.end(-1, 'Tizzymop could not start: the page must come from a web server (scripts/serve-web), not from a file.',
      false);
    return;
  }

  // Not on https (nor this machine): no worklet, no Keyboard Lock, no
  // install, no offline. Said once, where a parent reads it before a key.
  if (!window.isSecureContext) {
    $('notice').hidden = false;
    log('not https: ' + $('notice').textContent.replace(/\s+/g, ' '));
  }

  // Kept for offline play and for the installed app; a page not on https has no service worker.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch((err) => log('no offline copy: ' + err.message));
  }

  // The help pages speak of a command line; here it is the address.
  const helpPages = (Tizzy.option('mode') || '').startsWith('?');
  $('below').hidden = !helpPages;

  relayout();
  const script = document.createElement('script');
  script.src = 'tizzymop.js';
  script.onload = run;
  script.onerror = () => Tizzy.end(-1, 'Tizzymop could not start: tizzymop.js could not be loaded.', true);
  document.body.appendChild(script);
})();
