// The headless back-end's clock: a counter in its state record that only tests and sleeps move.
// Any thread.
#include "platform/clock.h"
#include "platform/headless/state.h"

std::uint32_t platform_tick_count() { return headless_state().now.load(std::memory_order_relaxed); }

void platform_sleep(std::uint32_t ms) { headless_state().now.fetch_add(ms, std::memory_order_relaxed); }

void headless_set_tick_count(std::uint32_t ms) { headless_state().now.store(ms, std::memory_order_relaxed); }

void headless_advance_clock(std::uint32_t ms) { headless_state().now.fetch_add(ms, std::memory_order_relaxed); }
