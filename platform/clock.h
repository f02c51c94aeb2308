// The millisecond clock and sleep, as every subsystem sees them.
//
// Implemented by each back-end: the SDL2 one reads the system's monotonic tick count, the
// headless one keeps a clock that tests set and advance (its sleep advances that clock, so
// waiting loops finish at once and deterministically). Callable from any thread.
#pragma once

#include <cstdint>

// Milliseconds since some fixed start, wrapping at 2^32: compare readings as unsigned
// differences (now - then), never with < or >.
std::uint32_t platform_tick_count();

// Sleeps for at least ms milliseconds.
void platform_sleep(std::uint32_t ms);
