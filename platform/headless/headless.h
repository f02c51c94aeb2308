// The headless back-end's controls: what tests use to script the platform.
//
// Everything here is in memory and deterministic. Main thread (the test's) unless stated.
#pragma once

#include <cstdint>

// The clock (platform/clock.h): set it, or move it on. platform_sleep also moves it.
void headless_set_tick_count(std::uint32_t ms);
void headless_advance_clock(std::uint32_t ms);
