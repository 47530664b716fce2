// What a real window's start needs whatever draws it: the clock's start,
// the one-copy lock, no D-Bus of its own, and a plain word on why no window
// could be had.
#pragma once

#include <memory>
#include <string>

#include "hosts/sdl/instance_lock.h"
#include "platform/host.h"

namespace sdlhost {

host::ClockStart local_clock_start();

// The lock that keeps a second copy from the keyboard.
std::unique_ptr<InstanceLock> take_lock();

// With no session bus, D-Bus would start a bus of its own, which outlives
// the toy; there is nobody on it to talk to anyway.
void keep_dbus_to_the_session();

// Why the display or window could not be had, as the user should hear it
// (what: "display" or "window"; advice follows why).
void cannot_open(const char* what, const std::string& why, const char* advice);

}  // namespace sdlhost
