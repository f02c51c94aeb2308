// The headless back-end's threads: plain standard threads; the priority is left as it is and
// reported as normal. A thread started here sleeps for real (platform_sleep) and leaves the
// test's clock alone, so that only the test moves time; see clock.cpp.
#include <thread>

#include "platform/headless/state.h"
#include "platform/thread.h"

struct PlatformThread {
  std::thread thread;
};

PlatformThread* platform_thread_start(ThreadEntry entry, void* argument) {
  if (entry == nullptr || headless_refused(HeadlessRefusal::thread_start)) return nullptr;
  return new PlatformThread{std::thread([entry, argument] {
    headless_on_platform_thread = true;
    entry(argument);
  })};
}

ThreadPriorityGrant platform_thread_priority(const PlatformThread* thread) {
  return thread != nullptr ? ThreadPriorityGrant{ThreadPriority::normal, 0} : ThreadPriorityGrant{};
}

void platform_thread_join(PlatformThread* thread) {
  if (thread == nullptr) return;
  if (thread->thread.joinable()) thread->thread.join();
  delete thread;
}
