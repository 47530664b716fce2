// Only one copy at a time.
#include "hosts/sdl/instance_lock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    std::string path = ::testing::TempDir() + "tizzy_lock_test_" + std::to_string(::getpid());
    {
        sdlhost::InstanceLock first(path);
        ASSERT_TRUE(first.held());
        sdlhost::InstanceLock second(path);
        EXPECT_FALSE(second.held());
    }
    sdlhost::InstanceLock again(path);
    EXPECT_TRUE(again.held());
    ::unlink(path.c_str());
}

TEST(InstanceLock, NoLockWhereNoFileCanBe) {
    sdlhost::InstanceLock lock("/nonexistent-dir/tizzy.lock");
    EXPECT_FALSE(lock.held());
}

}  // namespace
