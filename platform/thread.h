// A thread of the program's own, at raised priority, and what priority the system granted it.
//
// One back-end implements it. Called by the music output: it starts the output thread on the
// main thread and, after the thread has said it is done, joins it there; any thread may ask
// what priority was granted.
#pragma once

#include <cstdint>

struct PlatformThread;

using ThreadEntry = void (*)(void* argument);

// What the system gave the thread when it asked for time-critical priority.
enum class ThreadPriority : std::uint8_t {
  pending,    // the thread has not asked yet
  normal,     // refused: the thread runs at the process's own priority
  raised,     // a higher priority in the ordinary scheduler (Linux: a lower nice value)
  realtime,   // a real-time scheduling class (Linux: round-robin), or Windows' time-critical
};

struct ThreadPriorityGrant {
  ThreadPriority kind = ThreadPriority::pending;
  // realtime on Linux: the round-robin priority (1..99); raised or normal on Linux: the nice
  // value (-20..19); on Windows: the thread priority (15 is time-critical).
  std::int32_t level = 0;
};

// Starts entry(argument) at once on a new thread, which first asks for the highest priority
// the system grants (real-time where it may, else the highest it can raise itself to) and then
// runs entry. Null when no thread could be made.
PlatformThread* platform_thread_start(ThreadEntry entry, void* argument);

// What the thread was granted (pending until it has asked). Null: pending.
ThreadPriorityGrant platform_thread_priority(const PlatformThread* thread);

// Waits until the thread's entry has returned and frees it. Null is ignored.
void platform_thread_join(PlatformThread* thread);
