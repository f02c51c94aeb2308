// The headless back-end's clock: a counter that only tests and sleeps move.
#include <atomic>

#include "platform/clock.h"
#include "platform/headless/headless.h"

namespace {
std::atomic<std::uint32_t> g_now{0};
}

std::uint32_t platform_tick_count() { return g_now.load(std::memory_order_relaxed); }

void platform_sleep(std::uint32_t ms) { g_now.fetch_add(ms, std::memory_order_relaxed); }

void headless_set_tick_count(std::uint32_t ms) { g_now.store(ms, std::memory_order_relaxed); }

void headless_advance_clock(std::uint32_t ms) { g_now.fetch_add(ms, std::memory_order_relaxed); }
