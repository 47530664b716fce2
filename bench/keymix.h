// The keys a child hits: mostly letters and signs, now and then a long run
// of up arrows (the balloon grows until it pops) or a few down arrows (it
// shrinks and vanishes). U is never typed, so Q, U never ends the play.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "platform/bioskeys.h"
#include "platform/host.h"

namespace keymix {

enum class Kind { Char, Up, Down };

struct Key {
    Kind kind = Kind::Char;
    char ch = 0;

    host::Keystroke bios() const {
        if (kind == Kind::Up) return *platform::bios_named_key(platform::NamedKey::Up, 0);
        if (kind == Kind::Down) return *platform::bios_named_key(platform::NamedKey::Down, 0);
        return *platform::bios_char_key(static_cast<unsigned char>(ch), 0);
    }
    // As the headless --keys script writes it.
    std::string script() const {
        if (kind == Kind::Up) return "<up>";
        if (kind == Kind::Down) return "<down>";
        return ch == '<' ? "<lt>" : std::string(1, ch);
    }
};

class Mix {
public:
    // arrows: whether runs of arrows come at all
    explicit Mix(std::uint32_t seed, bool arrows = true) : rng_(seed), arrows_(arrows) {}

    Key next() {
        if (run_ > 0) {
            --run_;
            return {run_kind_, 0};
        }
        if (arrows_ && pick(400) == 0) return start_run(Kind::Up, 60 + pick(81));  // 60..140: usually pops
        if (arrows_ && pick(300) == 0) return start_run(Kind::Down, 3 + pick(6));  // 3..8: usually vanishes
        char ch;
        do ch = static_cast<char>(' ' + pick(95));
        while (ch == 'U' || ch == 'u');
        return {Kind::Char, ch};
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    Key start_run(Kind kind, int length) {
        run_kind_ = kind;
        run_ = length - 1;
        return {kind, 0};
    }

    std::mt19937 rng_;
    bool arrows_;
    int run_ = 0;
    Kind run_kind_ = Kind::Char;
};

}  // namespace keymix
