// The SDL2 back-end's threads: SDL threads that ask for time-critical priority as their first
// act and keep what they were granted. SDL is asked for a real-time time-critical thread (its
// hint), which on Linux goes through RealtimeKit where that runs. Refused, a thread on Linux
// asks for the round-robin class itself (granted to a privileged process or within
// RLIMIT_RTPRIO), and failing that lowers its nice value as far as it may (-20, or what
// RLIMIT_NICE allows). Either way the grant is read back from the system, so
// what is reported is what the thread got. The thread runs all the same whatever it is given.
// Started and joined on the main thread; the grant is an atomic any thread reads.
#include <algorithm>
#include <atomic>

#include "platform/sdl2/sdl2_state.h"
#include "platform/thread.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

struct PlatformThread {
  SDL_Thread* thread = nullptr;
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  std::atomic<ThreadPriority> kind{ThreadPriority::pending};
  std::atomic<std::int32_t> level{0};
};

namespace {

#if defined(__linux__)
// The round-robin priority asked for when SDL could not get real time: low among real-time
// threads (the system's own audio servers ask for more), far above every ordinary one.
constexpr int kRealtimePriority = 10;

int own_nice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

// The lowest nice value the process may set without privilege: RLIMIT_NICE allows 20 - limit.
int lowest_allowed_nice() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -20;
  return 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
}

bool set_nice(int nice) { return setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice) == 0; }

// After SDL: real time directly (privileged, or within RLIMIT_RTPRIO), else as low a nice value
// as the thread may set.
void ask_the_system() {
  rlimit limit{};
  int priority = kRealtimePriority;
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0) {
    priority = std::min<int>(priority, static_cast<int>(limit.rlim_cur));
  }
  const sched_param param{priority};
  if (sched_setscheduler(0, SCHED_RR, &param) == 0) return;
  if (set_nice(-20)) return;
  const int allowed = lowest_allowed_nice();
  if (allowed < own_nice()) set_nice(allowed);
}

ThreadPriorityGrant read_grant(int nice_before) {
  const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
  if (policy == SCHED_RR || policy == SCHED_FIFO) {
    sched_param param{};
    sched_getparam(0, &param);
    return {ThreadPriority::realtime, param.sched_priority};
  }
  const int nice = own_nice();
  return {nice < nice_before ? ThreadPriority::raised : ThreadPriority::normal, nice};
}

bool is_realtime() {
  const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
  return policy == SCHED_RR || policy == SCHED_FIFO;
}

ThreadPriorityGrant raise_priority() {
  const int nice_before = own_nice();
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
  if (!is_realtime()) ask_the_system();
  return read_grant(nice_before);
}
#else
ThreadPriorityGrant raise_priority() {
  const bool granted = SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL) == 0;
  return {granted ? ThreadPriority::realtime : ThreadPriority::normal, 0};
}
#endif

int run_thread(void* data) {
  auto* thread = static_cast<PlatformThread*>(data);
  const ThreadPriorityGrant grant = raise_priority();
  thread->level.store(grant.level, std::memory_order_relaxed);
  thread->kind.store(grant.kind, std::memory_order_release);
  thread->entry(thread->argument);
  return 0;
}

}  // namespace

PlatformThread* platform_thread_start(ThreadEntry entry, void* argument) {
  if (entry == nullptr) return nullptr;
  SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
  auto* thread = new PlatformThread{nullptr, entry, argument};
  thread->thread = SDL_CreateThread(run_thread, "quorrbal output", thread);
  if (thread->thread == nullptr) {
    delete thread;
    return nullptr;
  }
  return thread;
}

ThreadPriorityGrant platform_thread_priority(const PlatformThread* thread) {
  if (thread == nullptr) return {};
  const ThreadPriority kind = thread->kind.load(std::memory_order_acquire);
  return {kind, thread->level.load(std::memory_order_relaxed)};
}

void platform_thread_join(PlatformThread* thread) {
  if (thread == nullptr) return;
  SDL_WaitThread(thread->thread, nullptr);
  delete thread;
}
