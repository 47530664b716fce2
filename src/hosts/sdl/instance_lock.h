// One toy per user: a second copy would fight the first for the keyboard
// and the speaker.
#pragma once

#include <string>

namespace sdlhost {

class InstanceLock {
public:
    enum class State {
        Held,        // ours until we end
        Busy,        // another copy holds it
        Unavailable  // no lock file could be made there
    };

    // Tries to take the lock at path.
    explicit InstanceLock(const std::string& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }

    // $XDG_RUNTIME_DIR/tizzymop.lock, and /tmp/tizzymop-UID.lock where
    // that cannot be used.
    static std::string runtime_path();
    static std::string tmp_path();

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};

}  // namespace sdlhost
