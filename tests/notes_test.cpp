// One key, one balloon, one note: the note table, the colour letters, where
// a balloon goes and how big it is, and the Q U exit.
#include <cstdlib>
#include <set>

#include "play_support.h"

using namespace play;

namespace {

// The pitch of every key in the table; everything else is 427 Hz.
struct Pitch {
    char code;
    int hz;
};
constexpr Pitch kTable[] = {
    {'!', 2560}, {'"', 341},  {'#', 3072}, {'$', 3413}, {'%', 3840}, {'&', 36},   {'(', 171},  {')', 384},  {'*', 80},
    {'+', 1920}, {',', 1152}, {'-', 72},   {'.', 1024}, {'/', 960},  {'0', 64},   {'1', 27},   {'2', 30},   {'3', 32},
    {'4', 36},   {'5', 40},   {'6', 43},   {'7', 48},   {'8', 53},   {'9', 60},   {':', 768},  {';', 768},  {'<', 32},
    {'=', 80},   {'>', 3840}, {'?', 1707}, {'@', 2731}, {'A', 320},  {'B', 1536}, {'C', 1920}, {'D', 384},  {'E', 240},
    {'F', 427},  {'G', 480},  {'H', 512},  {'I', 144},  {'J', 576},  {'K', 640},  {'L', 683},  {'M', 1280}, {'N', 1365},
    {'O', 128},  {'P', 120},  {'Q', 288},  {'R', 213},  {'S', 341},  {'T', 192},  {'U', 160},  {'V', 1707}, {'W', 256},
    {'X', 2048}, {'Y', 171},  {'Z', 2304}, {'[', 107},  {'\\', 85},  {']', 96},   {'^', 4096}, {'_', 853},  {'{', 160},
    {'|', 2048}, {'}', 72},
};

int pitch_of(int code) {
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    for (const auto& p : kTable)
        if (p.code == code) return p.hz;
    return 427;
}

// How a character is written in a key script.
std::string scripted(int code) {
    if (code == '<') return "<lt>";
    return std::string(1, static_cast<char>(code));
}

}  // namespace

TEST(NoteTable, EveryKeySoundsItsOwnPitch) {
    struct Extra {
        const char* script;
        int code;
    };
    // keys that type control characters, and codes past 127 (a signed char)
    const Extra extras[] = {
        {"<enter>", 13},
        {"<tab>", 9},
        {"<bs>", 8},
        {"<esc>", 27},
        {"<c-a>", 1},
        {"<c-bs>", 127},
        {"\x80", 128},
        {"\xE0", 224},
        {"\xFF", 255},
    };
    std::string keys = "x";  // dismisses the intro
    std::vector<std::string> names;
    std::vector<long long> want;
    for (int code = ' '; code <= '~'; ++code) {
        keys += scripted(code);
        names.push_back(scripted(code));
        want.push_back(pitch_of(code));
    }
    for (const auto& e : extras) {
        keys += e.script;
        names.push_back(e.script);
        want.push_back(pitch_of(e.code));
    }
    auto r = run(kVga480, keys);
    auto heard = pitches(r.trace);
    ASSERT_EQ(heard.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(heard[i], want[i]) << "key " << names[i];
}

// The second byte of an extended key is looked up like a key of its own, but
// only moves the balloon; the up arrow after it shows the pitch it set.
TEST(NoteTable, ExtendedKeysSetUpTheNextBalloonSilently) {
    struct Case {
        const char* key;
        char looked_up;  // the scan code as a character, upper-cased
        int pitch_after_up;
    } cases[] = {
        {"<f1>", ';', 788},    // scan 59
        {"<pgdn>", 'Q', 308},  // scan 81
        {"<home>", 'G', 500},  // scan 71, and green
        {"<s-f1>", 'T', 212},  // scan 84
        {"<a-f2>", 'I', 164},  // scan 105, "i" upper-cased
        {"<c-f1>", '^', 47},   // scan 94: 4096, above 1024, so the up arrow wraps
        {"<f11>", '\0', 447},  // scan 133, a negative char: not in the table
        {"<f12>", '\0', 447},  // scan 134
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto r = run(kVga480, std::string("x") + c.key + "<up>");
        auto played = after_intro(r);
        auto before_up = until(played, "getch", 72);
        EXPECT_TRUE(pitches(before_up).empty());
        EXPECT_TRUE(balloons(before_up).empty());

        EXPECT_EQ(pitches(played), std::vector<long long>{c.pitch_after_up});
        Placement p(kVga480);
        p.step(c.looked_up);
        p.radius += 3;
        EXPECT_EQ(balloons(played), std::vector<Drawn>{p.body()});
    }
}

TEST(ColourLetters, FixTheBalloonColourOnBothKindsOfScreen) {
    struct Case {
        char letter;
        int color16, color4;  // as shown
        int string4;          // the string on 4 colours: 3 on a balloon of colour 2
    } cases[] = {
        {'B', 1, 2, 3},
        {'G', 2, 1, 2},
        {'O', 12, 3, 2},
        {'P', 13, 3, 2},
        {'R', 4, 2, 3},
        {'W', 15, 3, 2},
        {'Y', 14, 3, 2},
    };
    for (const auto& c : cases) {
        for (const Screen* s : {&kVga480, &kCga200}) {
            // lower case on the 4-colour screen: same row as the capital
            char typed = s->fourcolors ? static_cast<char>(c.letter - 'A' + 'a') : c.letter;
            SCOPED_TRACE(std::string(1, typed) + " on " + s->name);
            auto r = run(*s, std::string("x") + typed);
            auto drawn = balloons(r.trace);
            ASSERT_EQ(drawn.size(), 1u);
            const auto& b = drawn[0];
            const auto& screen = r.last_screen;
            ASSERT_TRUE(screen.graphics);
            EXPECT_EQ(screen.at(static_cast<int>(b.x), static_cast<int>(b.y)), s->fourcolors ? c.color4 : c.color16);
            int string = s->fourcolors ? c.string4 : 6;
            EXPECT_EQ(screen.at(static_cast<int>(b.x), static_cast<int>(b.y + b.yr + 2)), string);
        }
    }
}

// Every balloon lands where the steps and the four re-placement tests put
// it, in the colour and size drawn from the generator in the same order.
TEST(Placement, FollowsTheStepsAndTheFourTests) {
    // no Q, U: no exit; a few keys outside the table keep the random colour
    const std::string letters = "ABCDEFGHIJKLMNOPRSTVWXYZ ~\x80";
    constexpr int kKeys = 1000;
    for (const Screen* s : kScreens) {
        SCOPED_TRACE(s->name);
        std::string keys = "x";
        for (int i = 0; i < kKeys; ++i) keys += letters[i % letters.size()];
        auto r = run(*s, keys);
        auto drawn = balloons(r.trace);
        ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kKeys));

        Placement p(*s);
        bool fired[4] = {}, leftlow = false;
        for (int i = 0; i < kKeys; ++i) {
            int oldx = p.x, oldy = p.y;
            p.step(letters[i % letters.size()]);
            for (int t = 0; t < 4; ++t) fired[t] |= p.retested[t];
            leftlow |= p.leftlow;
            ASSERT_EQ(drawn[i], p.body()) << "balloon " << i;

            // and, without the model: a step, or a fresh place in 10 .. 90 % + 9
            int dx = p.x - oldx, dy = p.y - oldy;
            bool xstep = std::abs(dx) >= 40 && std::abs(dx) <= 139 && p.x >= s->x05 && p.x <= s->x95;
            bool ystep = dy >= -69 && dy <= 129 && p.y >= s->y05 && p.y <= s->y95;
            EXPECT_TRUE(xstep || (p.x >= 10 && p.x <= s->x90 + 9)) << "balloon " << i;
            EXPECT_TRUE(ystep || (p.y >= 10 && p.y <= s->y90 + 9)) << "balloon " << i;
        }
        // the run went through every case
        for (int t = 0; t < 4; ++t) EXPECT_TRUE(fired[t]) << "re-placement test " << t + 1 << " never fired";
        // only where a bound lies above 10 can a re-placed coordinate stay below it
        bool possible = s->x05 > 10 || s->y05 > 10;
        EXPECT_EQ(leftlow, possible) << "a coordinate left between 10 and its 3 % bound";
    }
}

TEST(Placement, RadiusRangeFollowsTheScreenHeight) {
    for (const Screen* s : kScreens) {
        SCOPED_TRACE(s->name);
        auto r = run(*s, past_intro(repeat("A", 300)));
        std::set<long long> radii;
        for (const auto& b : balloons(r.trace)) radii.insert(b.yr);
        int low = s->sy < 250 ? 5 : 10, high = s->sy < 250 ? 14 : 29;
        std::set<long long> want;
        for (int v = low; v <= high; ++v) want.insert(v);
        EXPECT_EQ(radii, want);
    }
}

TEST(ExitKeys, QThenUEndsAfterTheBalloonOfU) {
    struct Case {
        const char* keys;
        bool ends;
        bool silent;  // the U came as the second byte of an extended key
    } cases[] = {
        {"QU", true, false},
        {"qu", true, false},
        {"QQU", true, false},
        {"Q<up>U", true, false},
        {"Q<down>U", true, false},
        {"<pgdn><s-f2>", true, true},
        {"<pgdn>U", true, false},
        {"QXU", false, false},
        {"Q<f1>U", false, false},
        {"Q U", false, false},
        {"UQ", false, false},
        {"Q<s-f2>", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // "A" after the sequence is only read when the program goes on
        auto r = run(kVga480, std::string("x") + c.keys + "A");
        EXPECT_EQ(r.status, 0);
        bool read_a = false;
        for (const auto* k : named(r.trace, "getch")) read_a |= k->ret == 'A';
        EXPECT_EQ(read_a, !c.ends);
        if (!c.ends) continue;
        auto played = after_intro(r);
        if (c.silent) {
            // nothing after the second byte U (Shift+F2, scan 85)
            auto last = from(played, "getch", 85);
            ASSERT_FALSE(last.empty());
            EXPECT_TRUE(pitches(last).empty());
            EXPECT_TRUE(balloons(last).empty());
        } else {
            // U's own balloon and note come before the end
            auto last = from(played, "getch", 'U');
            if (last.empty()) last = from(played, "getch", 'u');
            EXPECT_EQ(pitches(last), std::vector<long long>{160});
            EXPECT_EQ(balloons(last).size(), 1u);
        }
    }
}
