// The Windows back-end's threads: CreateThread, made suspended so that the thread runs at
// THREAD_PRIORITY_TIME_CRITICAL from its first instruction (the system may grant less; the
// thread runs all the same). The priority it got is read back (GetThreadPriority) and kept.
// Owns the thread's handle. Started and joined on the main thread; the grant is written before
// the thread runs.
#include "platform/thread.h"
#include "platform/win32/internal.h"

struct PlatformThread {
  KernelHandle handle;
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  ThreadPriorityGrant grant;
};

namespace {

DWORD WINAPI run_thread(void* data) {
  const auto* thread = static_cast<const PlatformThread*>(data);
  thread->entry(thread->argument);
  return 0;
}

}  // namespace

PlatformThread* platform_thread_start(ThreadEntry entry, void* argument) {
  if (entry == nullptr) return nullptr;
  auto* thread = new PlatformThread{{}, entry, argument, {}};
  const HANDLE handle = CreateThread(nullptr, 0, run_thread, thread, CREATE_SUSPENDED, nullptr);
  if (handle == nullptr) {
    delete thread;
    return nullptr;
  }
  thread->handle.reset(handle);
  SetThreadPriority(handle, THREAD_PRIORITY_TIME_CRITICAL);
  const int priority = GetThreadPriority(handle);
  const ThreadPriority kind = priority == THREAD_PRIORITY_TIME_CRITICAL ? ThreadPriority::realtime
                              : priority > THREAD_PRIORITY_NORMAL       ? ThreadPriority::raised
                                                                        : ThreadPriority::normal;
  thread->grant = {kind, priority};
  ResumeThread(handle);
  return thread;
}

ThreadPriorityGrant platform_thread_priority(const PlatformThread* thread) {
  return thread != nullptr ? thread->grant : ThreadPriorityGrant{};
}

void platform_thread_join(PlatformThread* thread) {
  if (thread == nullptr) return;
  WaitForSingleObject(thread->handle.get(), INFINITE);
  delete thread;
}
