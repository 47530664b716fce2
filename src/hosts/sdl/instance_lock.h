// One toy per user: a second copy would fight the first for the keyboard
// and the speaker.
#pragma once

#include <string>

namespace sdlhost {

// The lock is a file of ours in a folder of ours that no one else can
// enter, both checked after opening, so another account can neither hold
// it (and keep the toy from starting) nor plant something in its place
// (and turn the check off).
class InstanceLock {
public:
    enum class State {
        Held,        // ours until we end
        Busy,        // another copy holds it
        Unavailable  // no safe place for it; why() says what was wrong
    };

    // In runtime_dir ($XDG_RUNTIME_DIR, "" when unset) when that is a
    // private folder of ours, else in tmp_dir/tizzymop-UID, a private
    // folder made when missing; where someone else took that name first,
    // in home_dir/.cache/tizzymop, which no one else can plant.
    explicit InstanceLock(const std::string& runtime_dir, const std::string& tmp_dir = "/tmp",
                          const std::string& home_dir = "");
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    const std::string& path() const { return path_; }  // the lock file, once one was opened
    const std::string& why() const { return why_; }

    static std::string runtime_dir();  // $XDG_RUNTIME_DIR, or ""
    static std::string home_dir();     // $HOME, or ""

private:
    bool take_in(const std::string& folder, bool make);

    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string path_;
    std::string why_;
};

}  // namespace sdlhost
