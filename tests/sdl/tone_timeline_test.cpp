// Audio handed out ahead of time and rendered again from a late change on
// is, sample for sample, what it would have been had the change been known
// from the start.
#include "hosts/sdl/tone_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr float kAmplitude = 0.3f;

struct Change {
    std::int64_t frame;
    double hz;
};

struct Case {
    const char* name;
    std::vector<Change> known;  // before anything is rendered
    std::int64_t handed_out;    // frames rendered before the late ones come
    std::vector<Change> late;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

constexpr std::int64_t kTotal = 9600;

// What the device ends up holding: every write lands at its own frame.
std::vector<float> played(const Case& c, bool all_known) {
    sdlhost::ToneTimeline t(kRate, kAmplitude);
    std::vector<float> heard(kTotal);
    auto write = [&](std::int64_t upto) {
        std::int64_t from = t.end();
        t.render(heard.data() + from, static_cast<int>(upto - from));
    };
    for (const Change& ch : c.known) t.add(ch.frame, ch.hz);
    if (all_known)
        for (const Change& ch : c.late) t.add(ch.frame, ch.hz);
    write(c.handed_out);
    if (!all_known) {
        std::int64_t from = t.end();
        for (const Change& ch : c.late) {
            t.add(ch.frame, ch.hz);
            from = std::min(from, ch.frame);
        }
        EXPECT_LE(t.rewind(from), from);
    }
    write(kTotal);
    return heard;
}

class ToneTimelineRewrite : public testing::TestWithParam<Case> {};

TEST_P(ToneTimelineRewrite, SoundsAsIfTheChangeWasKnownAllAlong) {
    std::vector<float> expected = played(GetParam(), true), got = played(GetParam(), false);
    for (std::int64_t i = 0; i < kTotal; ++i) ASSERT_EQ(got[i], expected[i]) << "frame " << i;
    float peak = 0;
    for (float v : got) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f);  // a tone was heard at all
}

INSTANTIATE_TEST_SUITE_P(Changes, ToneTimelineRewrite,
                         testing::Values(Case{"stop_within_the_last_chunk", {{100, 440}}, 4000, {{3900, 0}}},
                                         Case{"stop_chunks_back", {{100, 440}}, 6000, {{1234, 0}}},
                                         Case{"pitch_on_a_chunk_edge", {{0, 300}}, 5000, {{1440, 523}}},
                                         Case{"note_out_of_rest", {}, 7000, {{2000, 880}, {4500, 0}}},
                                         Case{"change_between_two_known", {{100, 440}, {5000, 0}}, 8000, {{2500, 660}}},
                                         Case{"change_at_the_first_frame", {}, 3000, {{0, 350}}}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ToneTimeline, AGapGoesByUnrenderedAndItsChangesStillCount) {
    sdlhost::ToneTimeline t(kRate, kAmplitude);
    t.add(500, 440);
    t.skip_to(2000);
    EXPECT_EQ(t.end(), 2000);
    EXPECT_FALSE(t.at_rest());
    std::vector<float> out(480);
    t.render(out.data(), 480);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f);
    t.add(3000, 0);
    std::vector<float> rest(4000);
    t.render(rest.data(), 4000);
    EXPECT_TRUE(t.at_rest());
}

}  // namespace
