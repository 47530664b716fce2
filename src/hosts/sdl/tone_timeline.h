// The speaker rendered ahead of time by stream frame, for a device that is
// handed audio long before it is heard: a change that comes for audio
// already handed out is rendered again from the last checkpoint before it,
// so the device can overwrite what it still holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>

#include "hosts/common/synth.h"

namespace sdlhost {

class ToneTimeline {
public:
    // Checkpoints every 10 ms: a change costs at most this much rendered twice.
    static constexpr int kChunk = 480;

    ToneTimeline(int sample_rate, float amplitude) : synth_(sample_rate) { synth_.set_amplitude(amplitude); }

    // The first frame not rendered yet.
    std::int64_t end() const { return end_; }

    // A pitch change from frame on. Changes come in time order; one for a
    // frame already rendered needs rewind() before the next render().
    void add(std::int64_t frame, double hz) {
        auto at = std::upper_bound(
            changes_.begin(), changes_.end(), frame, [](std::int64_t f, const Change& c) { return f < c.frame; });
        changes_.insert(at, {frame, hz});
    }

    // Back to the last checkpoint at or before frame (or the oldest one);
    // returns where rendering now starts.
    std::int64_t rewind(std::int64_t frame) {
        if (frame >= end_ || checkpoints_.empty()) return end_;
        auto it =
            std::upper_bound(checkpoints_.begin(), checkpoints_.end(), frame, [](std::int64_t f, const Checkpoint& c) {
                return f < c.frame;
            });
        if (it != checkpoints_.begin()) --it;
        synth_ = it->synth;
        hz_ = it->hz;
        end_ = it->frame;
        checkpoints_.erase(it, checkpoints_.end());  // made again on the way
        return end_;
    }

    // Jumps to frame without rendering what lies between (it was never
    // going to be heard); changes on the way take effect at once.
    void skip_to(std::int64_t frame) {
        if (frame <= end_) return;
        apply_through(frame);
        end_ = frame;
        checkpoints_.clear();
    }

    void render(float* out, int frames) {
        int done = 0;
        while (done < frames) {
            if (end_ % kChunk == 0 || checkpoints_.empty()) checkpoints_.push_back({end_, hz_, synth_});
            apply_through(end_);
            std::int64_t stop = std::min<std::int64_t>(end_ + (frames - done), (end_ / kChunk + 1) * kChunk);
            if (next_ < changes_.size()) stop = std::min(stop, changes_[next_].frame);
            int n = static_cast<int>(stop - end_);
            synth_.render(out + done, n);
            done += n;
            end_ = stop;
        }
    }

    // Nothing before frame will be rendered again.
    void forget_before(std::int64_t frame) {
        while (checkpoints_.size() > 1 && checkpoints_[1].frame <= frame) checkpoints_.pop_front();
        std::int64_t keep = checkpoints_.empty() ? end_ : checkpoints_.front().frame;
        while (!changes_.empty() && changes_.front().frame < keep) {
            changes_.pop_front();
            if (next_ > 0) --next_;
        }
    }

    // No tone sounds from end() on and none is still to come.
    bool at_rest() const { return hz_ <= 0 && next_ >= changes_.size(); }

private:
    struct Change {
        std::int64_t frame;
        double hz;
    };
    struct Checkpoint {
        std::int64_t frame;
        double hz;
        hosts::SpeakerSynth synth;
    };

    // Plays every change due by frame into the synth, counting from the
    // current position's own changes after a rewind.
    void apply_through(std::int64_t frame) {
        next_ = static_cast<std::size_t>(
            std::lower_bound(
                changes_.begin(), changes_.end(), end_, [](const Change& c, std::int64_t f) { return c.frame < f; }) -
            changes_.begin());
        while (next_ < changes_.size() && changes_[next_].frame <= frame) {
            synth_.set_frequency(changes_[next_].hz);
            hz_ = changes_[next_].hz;
            ++next_;
        }
    }

    hosts::SpeakerSynth synth_;
    std::int64_t end_ = 0;
    double hz_ = 0;
    std::deque<Change> changes_;
    std::size_t next_ = 0;  // the first change not yet in synth_
    std::deque<Checkpoint> checkpoints_;
};

}  // namespace sdlhost
