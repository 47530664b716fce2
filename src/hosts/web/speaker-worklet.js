// The PC speaker in the page's audio thread: the project's synthesiser
// (speaker.wasm), with each pitch change applied at the very sample it was
// scheduled for. Changes arrive ahead of time, stamped in the context's
// own seconds; one that arrives late is applied at once.
class TizzySpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, volume, record } = options.processorOptions;
    this.record = record;
    const imports = { wasi_snapshot_preview1: { proc_exit: () => { throw new Error('speaker synthesiser stopped'); } } };
    this.wasm = new WebAssembly.Instance(module, imports).exports;
    this.wasm._initialize();
    this.wasm.speaker_open(sampleRate, volume);
    this.block = new Float32Array(this.wasm.memory.buffer, this.wasm.speaker_block(), 128);
    this.changes = [];  // { frame, hz }, in order
    const add = (list) => {
      for (const c of list) this.changes.push({ frame: Math.round(c.at * sampleRate), hz: c.hz });
    };
    add(options.processorOptions.changes || []);
    this.port.onmessage = (e) => add(e.data);
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const frames = out[0].length;
    const start = currentFrame;
    let done = 0;
    while (this.changes.length && this.changes[0].frame < start + frames) {
      const c = this.changes.shift();
      const at = Math.max(done, c.frame - start);
      if (at > done) this.wasm.speaker_render(done, at - done);
      done = at;
      this.wasm.speaker_set(c.hz);
      // What was played where, for a test that asks: was a note cut?
      if (this.record) this.port.postMessage({ hz: c.hz, at: (start + at) / sampleRate, late: c.frame < start + at });
    }
    if (frames > done) this.wasm.speaker_render(done, frames - done);
    for (const channel of out) channel.set(this.block.subarray(0, frames));
    return true;
  }
}

registerProcessor('tizzy-speaker', TizzySpeaker);
