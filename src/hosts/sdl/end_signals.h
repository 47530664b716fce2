// SIGTERM, SIGINT, SIGHUP (the terminal closed) and SIGQUIT all end the toy
// the same way: speaker off, window closed, status 0. While the window is
// still being made there is nothing to undo, and waiting for it would keep
// the signal waiting half a second, so the process ends at once.
#pragma once

namespace sdlhost {

// First thing: from here on a signal ends the process at once.
void catch_end_signals();
// Starts SDL's event subsystem (init_events), whose own handler turns a
// signal into a quit request at the next look at the window; false if SDL
// fails.
bool init_events_keeping_end_signals(bool (*init_events)());
// The program runs and acts on quit requests: a signal becomes one.
void end_signals_to_quit_requests();
// The same without SDL: from here on a signal calls request (in the signal
// handler: it may only do what a handler may).
void end_signals_to(void (*request)(int));
// Leaves the signals as they were found, for another host to take.
void give_back_end_signals();

}  // namespace sdlhost
