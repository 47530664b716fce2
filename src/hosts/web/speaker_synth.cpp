// The speaker synthesiser for the page's AudioWorklet: the desktop's own
// SpeakerSynth, built as a small wasm module of its own, since the worklet
// cannot share the program's memory without cross-origin isolation.
#include <emscripten.h>

#include "hosts/common/host_rules.h"
#include "hosts/common/synth.h"

namespace {

hosts::SpeakerSynth* g_synth = nullptr;
float g_block[128];

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void speaker_open(int sample_rate, int volume) {
    delete g_synth;
    g_synth = new hosts::SpeakerSynth(sample_rate);
    g_synth->set_amplitude(hosts::amplitude_for_volume(volume));
}

EMSCRIPTEN_KEEPALIVE void speaker_set(double hz) {
    g_synth->set_frequency(hz);
}

// Renders frames (at most 128) into the block, from offset on.
EMSCRIPTEN_KEEPALIVE void speaker_render(int offset, int frames) {
    g_synth->render(g_block + offset, frames);
}

EMSCRIPTEN_KEEPALIVE float* speaker_block() {
    return g_block;
}

}  // extern "C"
