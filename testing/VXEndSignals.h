#pragma once

// The signals with which a session or a terminal asks a program to end, for tests that send each in turn:
// SIGTERM (a session that ends, and kills a little later), SIGINT (Ctrl+C) and SIGHUP (the terminal went
// away). Header-only.

#include <csignal>

namespace vx::testing {

struct tEndSignal {
    const char* name;
    int signal;
};

inline constexpr tEndSignal kEndSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

} // namespace vx::testing
