// The headless back-end's clock: a counter in its state record that only the test moves.
// platform_sleep on the test's own thread moves it too, so waiting loops there finish at once
// and deterministically; on a thread the program started (the music's output thread) it sleeps
// for real and leaves the clock alone. Any thread.
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/headless/state.h"

thread_local bool headless_on_platform_thread = false;

std::uint32_t platform_tick_count() { return headless_state().now.load(std::memory_order_relaxed); }

void platform_sleep(std::uint32_t ms) {
  if (headless_on_platform_thread) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  } else {
    headless_state().now.fetch_add(ms, std::memory_order_relaxed);
  }
}

void headless_set_tick_count(std::uint32_t ms) { headless_state().now.store(ms, std::memory_order_relaxed); }

void headless_advance_clock(std::uint32_t ms) { headless_state().now.fetch_add(ms, std::memory_order_relaxed); }
