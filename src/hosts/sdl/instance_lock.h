// One toy per user: a second copy would fight the first for the keyboard
// and the speaker.
#pragma once

#include <string>

namespace sdlhost {

class InstanceLock {
public:
    // Tries to take the lock at path; held() tells whether it was got.
    explicit InstanceLock(const std::string& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool held() const { return held_; }

    // $XDG_RUNTIME_DIR/tizzymop.lock, or /tmp/tizzymop-UID.lock without it.
    static std::string default_path();

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace sdlhost
