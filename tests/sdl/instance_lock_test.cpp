// Only one copy at a time.
#include "hosts/sdl/instance_lock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    std::string path = ::testing::TempDir() + "tizzy_lock_test_" + std::to_string(::getpid());
    using State = sdlhost::InstanceLock::State;
    {
        sdlhost::InstanceLock first(path);
        ASSERT_EQ(first.state(), State::Held);
        sdlhost::InstanceLock second(path);
        EXPECT_EQ(second.state(), State::Busy);
    }
    sdlhost::InstanceLock again(path);
    EXPECT_EQ(again.state(), State::Held);
    ::unlink(path.c_str());
}

TEST(InstanceLock, NoFileIsNotAnotherCopy) {
    sdlhost::InstanceLock lock("/nonexistent-dir/tizzy.lock");
    EXPECT_EQ(lock.state(), sdlhost::InstanceLock::State::Unavailable);
}

}  // namespace
