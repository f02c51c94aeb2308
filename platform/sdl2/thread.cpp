// The SDL2 back-end's threads: SDL threads that raise themselves to time-critical priority
// (the system may grant less; the thread runs all the same).
#include "platform/sdl2/sdl2_state.h"
#include "platform/thread.h"

struct PlatformThread {
  SDL_Thread* thread = nullptr;
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
};

namespace {

int run_thread(void* data) {
  auto* thread = static_cast<PlatformThread*>(data);
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
  thread->entry(thread->argument);
  return 0;
}

}  // namespace

PlatformThread* platform_thread_start(ThreadEntry entry, void* argument) {
  if (entry == nullptr) return nullptr;
  auto* thread = new PlatformThread{nullptr, entry, argument};
  thread->thread = SDL_CreateThread(run_thread, "quorrbal output", thread);
  if (thread->thread == nullptr) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void platform_thread_join(PlatformThread* thread) {
  if (thread == nullptr) return;
  SDL_WaitThread(thread->thread, nullptr);
  delete thread;
}
